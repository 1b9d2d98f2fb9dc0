// The board's side of pattern matching: loading the patterns, handing them
// to the native engine, matching at bets-open, settling at each shoe, the
// pick alarm trigger, the statistics, and the queries the cards read.
import { calculate, countResults, getNormalSummary, getReverseSummary, oxRow, type Side, type Summary } from './calculator';
import { messageOf } from './errors';
import type { PatternItem, PatternStepResult, StepStatsEntry } from './models';
import {
  readChunkCandidates,
  readPatternSearch,
  readPatternService,
  readPatternStats,
  readStepResults,
  readStepStats,
  writePatterns,
} from './replies';
import type { BoardStore } from './store';

export const PATTERN_SERVICE_NOT_SET = 'the pattern service is not set';

export async function loadServerPatterns(store: BoardStore): Promise<void> {
  try {
    const service = readPatternService(await store.invoke<string>('get_pattern_service'));
    store.patternService = service;
    if (!service.url) throw new Error(PATTERN_SERVICE_NOT_SET);
    // No password from the page: the native core takes the stored one.
    const reply = readPatternSearch(await store.invoke<string>('fetch_patterns', { url: service.url, user: service.user }));
    if (reply && reply.patterns.length > 0) {
      store.serverPatterns = reply.patterns;
      store.isPatternLoaded = true;
      store.addLog(`[pattern] 서버 패턴 ${reply.count}개 로드 완료`);
      for (const item of reply.patterns) if (!store.selectedPatterns.has(item.pattCode)) store.selectedPatterns.set(item.pattCode, true);
      await sendPatternsToEngine(store);
    } else {
      store.addLog('[pattern] 서버 패턴 데이터 없음');
    }
  } catch (reason) {
    store.addLog(`[pattern] 서버 패턴 조회 실패: ${messageOf(reason)}`);
  }
  store.requestRender();
}

export async function sendPatternsToEngine(store: BoardStore): Promise<void> {
  try {
    await store.invoke('set_patterns', { patternsJson: writePatterns(store.serverPatterns) });
    store.addLog('[pattern] 엔진에 패턴 전달 완료');
  } catch (reason) {
    store.addLog(`[pattern] 엔진 패턴 전달 실패: ${messageOf(reason)}`);
  }
}

export function togglePattern(store: BoardStore, code: string): void {
  store.selectedPatterns.set(code, !(store.selectedPatterns.get(code) ?? false));
}

export function selectAllPatterns(store: BoardStore, selected: boolean): void {
  for (const item of store.serverPatterns) store.selectedPatterns.set(item.pattCode, selected);
}

export function rowMap(rows: PatternStepResult[]): Map<string, PatternStepResult> {
  return new Map(rows.map((row) => [row.pattCode, row]));
}

export async function matchPatternOnBetsOpen(store: BoardStore, tid: string, shoe: string): Promise<void> {
  try {
    const result = calculate(shoe);
    store.patternResults.set(tid, result);
    const rows = readStepResults(await store.invoke<string>('match_patterns', { tid, next1Ox: oxRow(result) }));
    if (rows.length === 0) return;
    store.patternSteps.set(tid, rowMap(rows));
    store.requestRender();
  } catch {
    // The table keeps its earlier rows.
  }
}

// Code -> side of the pending bet in the hand just finished. An object with
// no prototype, so every code ("__proto__" too) is an own member.
export function buildPickBets(store: BoardStore, tid: string): Record<string, Side> {
  const bets: Record<string, Side> = Object.create(null);
  const rows = store.patternSteps.get(tid);
  const table = store.tables.get(tid);
  if (!rows || !table) return bets;
  const p = store.patternResults.get(tid);
  const shoeLen = countResults(table.shoe) - 1;
  for (const row of rows.values()) {
    if (row.pendingBet === null) continue;
    const pick = (row.pendingBet === 'X' ? getReverseSummary(p, shoeLen) : getNormalSummary(p, shoeLen)).pick;
    if (pick) Object.defineProperty(bets, row.pattCode, { value: pick, enumerable: true, writable: true, configurable: true });
  }
  return bets;
}

export async function updatePattern(store: BoardStore, tid: string, shoe: string): Promise<void> {
  // The bet letters come from the calculation made before this shoe.
  const pickBets = buildPickBets(store, tid);
  const result = calculate(shoe);
  store.patternResults.set(tid, result);
  await evaluateResultsFromEngine(store, tid, shoe, oxRow(result), pickBets);
}

export async function evaluateResultsFromEngine(
  store: BoardStore,
  tid: string,
  shoe: string,
  next1Ox: string,
  pickBets: Record<string, Side>,
): Promise<void> {
  let rows: PatternStepResult[];
  try {
    rows = readStepResults(await store.invoke<string>('evaluate_results', { tid, shoe, next1Ox, pickBets }));
  } catch {
    return;
  }
  if (rows.length === 0) return;
  const hasPick = store.tables.has(tid) && rows.some((row) => row.isPick && store.isSelected(row.pattCode));
  const wasPick = store.prevPickTids.has(tid);
  if (hasPick && !wasPick && store.enablePickAlarm) {
    // A failing alarm must not skip the rest of the evaluation.
    try {
      await store.platform.playPickAlarm();
    } catch {
      // The rows, pick set and statistics still update.
    }
  }
  if (hasPick) store.prevPickTids.add(tid);
  else store.prevPickTids.delete(tid);
  store.patternSteps.set(tid, rowMap(rows));
  await refreshPatternStats(store);
  await refreshStepStats(store);
  await refreshChunkCandidates(store);
  store.requestRender();
}

export async function refreshPatternStats(store: BoardStore): Promise<void> {
  try {
    store.patternStatsList = readPatternStats(await store.invoke<string>('get_pattern_stats'));
  } catch {
    // The earlier list stays.
  }
}

export async function refreshStepStats(store: BoardStore): Promise<void> {
  try {
    store.stepStatsList = readStepStats(await store.invoke<string>('get_step_stats'));
  } catch {
    // The earlier list stays.
  }
}

export async function refreshChunkCandidates(store: BoardStore): Promise<void> {
  try {
    const rows = readChunkCandidates(await store.invoke<string>('get_chunk_candidates'));
    store.chunkCands = new Map(rows.map((row) => [row.tid, row]));
  } catch {
    // The earlier map stays.
  }
}

// Queries of the cards, sections and statistics.

export function isPatternPick(store: BoardStore, tid: string): boolean {
  const rows = store.patternSteps.get(tid);
  if (!rows) return false;
  for (const row of rows.values()) if (row.isPick && store.isSelected(row.pattCode)) return true;
  return false;
}

export interface PickedPattern {
  item: PatternItem;
  pickDisplayStep: number;
  pendingBet: string | null;
  lastResult: boolean | null;
}

export function getPickedPatterns(store: BoardStore, tid: string): PickedPattern[] {
  const rows = store.patternSteps.get(tid);
  if (!rows) return [];
  const picked: PickedPattern[] = [];
  for (const row of rows.values()) {
    if (!row.isPick || !store.isSelected(row.pattCode)) continue;
    // A repeated code in the list: the first pattern with it.
    const item = store.serverPatterns.find((pattern) => pattern.pattCode === row.pattCode);
    if (item) picked.push({ item, pickDisplayStep: row.pickDisplayStep, pendingBet: row.pendingBet, lastResult: row.lastResult });
  }
  return picked;
}

export function getTableNormalSummary(store: BoardStore, tid: string): Summary {
  const table = store.tables.get(tid);
  if (!table) return { rate: 0 };
  return getNormalSummary(store.patternResults.get(tid), countResults(table.shoe));
}

export function getTableReverseSummary(store: BoardStore, tid: string): Summary {
  const table = store.tables.get(tid);
  if (!table) return { rate: 0 };
  return getReverseSummary(store.patternResults.get(tid), countResults(table.shoe));
}

export function getNormalWinRate(store: BoardStore, tid: string): number {
  return getTableNormalSummary(store, tid).rate;
}

export function getAggregateStepStats(store: BoardStore, step: number): StepStatsEntry {
  const total: StepStatsEntry = { winCount: 0, drawCount: 0, loseCount: 0 };
  const key = String(step);
  for (const entry of store.stepStatsList) {
    if (!store.isSelected(entry.pattCode)) continue;
    const counts = entry.steps.get(key);
    if (!counts) continue;
    total.winCount += counts.winCount;
    total.drawCount += counts.drawCount;
    total.loseCount += counts.loseCount;
  }
  return total;
}

// Saves the service address and account (an empty password keeps the stored
// one), then loads the patterns with it.
export async function savePatternService(store: BoardStore, url: string, user: string, pass: string): Promise<void> {
  try {
    store.patternService = readPatternService(await store.invoke<string>('save_pattern_service', { url, user, pass }));
  } catch (reason) {
    store.addLog(`[pattern] 패턴 서비스 저장 실패: ${messageOf(reason)}`);
    store.requestRender();
    return;
  }
  await loadServerPatterns(store);
}
