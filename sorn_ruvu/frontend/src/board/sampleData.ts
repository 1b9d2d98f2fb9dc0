// Sample mode: fixed demonstration tables, patterns, statistics, a countdown
// and two finished games, so the board can be shown without the bridge.
import { calculate } from './calculator';
import { Decimal } from './decimal';
import { newTable, type PatternItem } from './models';
import { readStepResults } from './replies';
import { rowMap, sendPatternsToEngine } from './patternPicks';
import { GenerateBeadPlate, GenerateBigRoad } from './roads';
import type { BoardStore } from './store';
import { ensureTickTimer } from './tableState';

export const SAMPLE_TABLES: readonly { tid: string; title: string; gameNo: string; shoe: string }[] = [
  { tid: 's01', title: '스피드 바카라 A', gameNo: '65', shoe: 'PPBPPBPBPBBBBPPBPBPBTPPPPPBPPTBBBBPBTPTTBPTBPPPBPBPTPBPPPTPPBBBPB' },
  { tid: 's02', title: '코리안 스피드 바카라', gameNo: '37', shoe: 'BPBBBPPBPTBPPBBPBPTPBBPBPPBBBPBP' },
  { tid: 's03', title: '스피드 바카라 B', gameNo: '52', shoe: 'PBPBPBBPBBPBPPBPBTPBPBBBBPPPBPBBBPPBPBPTBPPBBPB' },
  { tid: 's04', title: '바카라 C', gameNo: '71', shoe: 'BBPBPPPBBBTPBPBPBBPPPBBTPPPBBPBPBBPPPBPBTBPBPBBPBPPBBPB' },
  { tid: 's05', title: '스피드 바카라 D', gameNo: '28', shoe: 'PPPPBBPBPBBTBBPPPBPBBPBTPBPBPBBPBPPBPB' },
  { tid: 's06', title: '코리안 바카라 E', gameNo: '44', shoe: 'BPBBPBPPPBBPBTBBPBPPBPBBBPPBTPBPBBPPBPPPBBPBTPBPB' },
  { tid: 's07', title: '스피드 바카라 F', gameNo: '59', shoe: 'PBBBBPBPPBPBBPPPBTPBBPBPBPPPBBPBBPBPPBTPBPBBPPPBPBBPBPB' },
  { tid: 's08', title: '바카라 G', gameNo: '83', shoe: 'BBBPPBPBBPBTPPPBBBPBPPBPBTBBPPBPPBBPBPPPBB' },
  { tid: 's09', title: '스피드 바카라 H', gameNo: '16', shoe: 'PBPPBBBPBPBPPPBBBTPBPPBBPBPBPPBPBBPBTPBPP' },
  { tid: 's10', title: '코리안 스피드 바카라 I', gameNo: '47', shoe: 'BPBPBBPPBPBBBTPPBPBPBPPBBPBTPBBPPPBPBBBPPBPBPB' },
  { tid: 's11', title: '바카라 J', gameNo: '62', shoe: 'PPBBBPBPBBTPPBPBBPBPPTBPPBPBBPPBPBBBTPBPPBBPBPPB' },
  { tid: 's12', title: '스피드 바카라 K', gameNo: '39', shoe: 'BBPPPBBPBPTBPBPPBBPBPBTPPBPBBPBBPPBPBPBBPPPBTBPBPPB' },
];

const pattern = (pattCode: string, pattName: string, lines: string[], pickLevel: number): PatternItem => ({
  pattCode,
  pattName,
  pattern: lines.join('\n'),
  pickLevel,
  betRow: 0,
});

export const SAMPLE_PATTERNS: readonly PatternItem[] = [
  pattern('P01', '패턴1', ['O-O:X-X', 'OO-O:XX-X', 'OX-O:XO-X'], 2),
  pattern('P02', '패턴2', ['OO-X:XX-O', 'OX-X:XO-O'], 1),
  pattern('P03', '패턴3', ['X-O:O-X', 'XX-O:OO-X', 'XO-O:OX-X'], 2),
  pattern('P04', '패턴4', ['OO-O', 'OX-O', 'XO-O', 'XX-O'], 3),
  pattern('P05', '패턴5', ['O-X', 'X-O', 'OO-X', 'XX-O'], 2),
  pattern('P06', '패턴6', ['XO-X:OX-O', 'XX-X:OO-O'], 1),
  pattern('P07', '패턴7', ['O-O', 'OO-O', 'OOO-O'], 2),
  pattern('P08', '패턴8', ['X-X', 'XX-X', 'XXX-X'], 2),
  pattern('P09', '패턴9', ['OX-O', 'XO-X', 'OO-O', 'XX-X'], 3),
  pattern('P10', '패턴10', ['XO-O:OX-X', 'XX-O:OO-X', 'X-O:O-X'], 2),
];

// Picks, wins and losses by pattern code.
const SAMPLE_STATS: Readonly<Record<string, readonly [number, number, number]>> = {
  P01: [12, 9, 3],
  P02: [8, 6, 2],
  P03: [10, 7, 3],
  P04: [5, 3, 2],
  P05: [7, 5, 2],
  P06: [9, 7, 2],
  P07: [6, 4, 2],
  P08: [11, 8, 3],
  P09: [4, 3, 1],
  P10: [8, 5, 3],
};

const COUNTDOWN_MS = 30_000;

// Pattern steps on two tables; any engine failure ends the block silently.
async function loadSampleSteps(store: BoardStore): Promise<void> {
  try {
    await store.invoke('set_pattern_step', { tid: 's01', pattCode: 'P01', dStep: 2 });
    await store.invoke('set_pattern_step', { tid: 's01', pattCode: 'P03', dStep: 2 });
    await store.invoke('set_pattern_step', { tid: 's05', pattCode: 'P02', dStep: 1 });
    for (const tid of ['s01', 's05']) {
      const reply = await store.invoke<string>('get_pattern_results', { tid });
      if (JSON.parse(reply) === null) continue;
      store.patternSteps.set(tid, rowMap(readStepResults(reply)));
    }
  } catch {
    // The tables show no pattern steps; the rest still loads.
  }
}

// The lowest filled cell of the last bead column shows a player pair. The
// plate is replaced, not changed in place: the cards compare roads by
// identity.
function markPlayerPair(store: BoardStore, tid: string): void {
  const table = store.tables.get(tid);
  const plate = table?.beadPlate;
  const column = plate?.at(-1);
  if (!table || !plate || !column) return;
  for (let row = column.length - 1; row >= 0; row--) {
    if (column[row] !== '---') {
      table.beadPlate = [...plate.slice(0, -1), column.map((cell, r) => (r === row ? 'BP0' : cell))];
      return;
    }
  }
}

function finishGame(store: BoardStore, tid: string, result: string): void {
  const table = store.tables.get(tid);
  if (!table) return;
  table.gameResult = result;
  table.betsOpen = false;
}

export async function LoadSampleData(store: BoardStore): Promise<void> {
  store.statusMessage = '샘플 데이터 (오프라인)';
  store.initialBalance = Decimal.fromInteger(1_000_000n);
  store.currentBalance = Decimal.fromInteger(1_050_000n);

  SAMPLE_TABLES.forEach((sample, i) => {
    const table = newTable(sample.tid, sample.title, `video_${String(i + 1).padStart(3, '0')}`);
    table.gameId = `game_${(i + 1) * 10000 + 1}`;
    table.gameNo = sample.gameNo;
    table.betsOpen = true;
    table.shoe = sample.shoe;
    table.beadPlate = GenerateBeadPlate(sample.shoe);
    table.bigRoad = GenerateBigRoad(sample.shoe);
    store.tables.set(sample.tid, table);
  });
  store.addLog(`[sample] 샘플 데이터 ${store.tables.size}개 테이블 로드 완료`);

  store.serverPatterns = SAMPLE_PATTERNS.map((item) => ({ ...item }));
  store.isPatternLoaded = true;
  store.selectedPatterns.clear();
  for (const item of store.serverPatterns) store.selectedPatterns.set(item.pattCode, true);
  await sendPatternsToEngine(store);

  await loadSampleSteps(store);

  for (const [tid, table] of store.tables) store.patternResults.set(tid, calculate(table.shoe));
  store.patternStatsList = store.serverPatterns.map((item) => {
    const [pickCount, winCount, loseCount] = SAMPLE_STATS[item.pattCode] ?? [0, 0, 0];
    return { pattCode: item.pattCode, pattName: item.pattName, pickCount, winCount, loseCount };
  });
  store.addLog('[sample] 샘플 패턴 10개 + 패턴 픽 2개 방 로드 완료');

  store.timerTargets.set('s01', store.platform.now() + COUNTDOWN_MS);
  ensureTickTimer(store);

  finishGame(store, 's01', 'PLAYER');
  markPlayerPair(store, 's01');
  store.lastBets.set('s01', [
    { type: 'player', amount: 5000n },
    { type: 'playerPair', amount: 1000n },
  ]);
  finishGame(store, 's02', 'BANKER');
  store.lastBets.set('s02', [{ type: 'player', amount: 3000n }]);
}
