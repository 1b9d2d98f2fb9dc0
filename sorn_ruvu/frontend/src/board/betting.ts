// Manual betting: chips, bets and undos sent through ws_send, the game's
// answers, the per-table bet errors and the judging of a table's bets.
import { writeCompact, type CompactObject } from './compactJson';
import { formatAmount } from './decimal';
import { messageOf } from './errors';
import { showFollowToast } from './followToast';
import { isObject, parseJson, textMember, type JsonObject } from './json';
import { getLastBeadPairChar } from './rankings';
import type { BoardStore, PlacedBet } from './store';

export const CHIPS: readonly { value: bigint; label: string }[] = [
  { value: 1000n, label: '1K' },
  { value: 2000n, label: '2K' },
  { value: 10000n, label: '10K' },
  { value: 50000n, label: '50K' },
  { value: 100000n, label: '100K' },
  { value: 200000n, label: '200K' },
  { value: 1000000n, label: '1M' },
];

export const BET_TYPES = ['player', 'banker', 'tie', 'playerPair', 'bankerPair'] as const;
export const BET_ERROR_MS = 2500;

const LABELS: Record<string, string> = {
  player: '플레이어',
  banker: '뱅크',
  tie: '무승부',
  playerPair: '플 페어',
  bankerPair: '뱅 페어',
};

export function getBetTypeLabel(type: string): string {
  return LABELS[type] ?? type;
}

const tid8 = (tid: string) => [...tid].slice(0, 8).join('');

export function selectChip(store: BoardStore, value: bigint): void {
  store.selectedChip = value;
}

export function getBetTotal(store: BoardStore, tid: string): bigint {
  let total = 0n;
  for (const amount of store.betAmounts.get(tid)?.values() ?? []) total += amount;
  return total;
}

export function showBetError(store: BoardStore, tid: string, text: string): void {
  store.betErrors.set(tid, text);
  // Every error has its own wait; it clears whatever is shown by then.
  store.platform.setTimeout(() => {
    store.betErrors.delete(tid);
    store.requestRender();
  }, BET_ERROR_MS);
}

function betMessage(store: BoardStore, tid: string, data: CompactObject): CompactObject {
  const table = store.tables.get(tid)!;
  return {
    ctype: 'bet',
    data: {
      tableId: tid,
      gameId: table.gameId,
      gameNo: table.gameNo,
      balance: store.currentBalance.truncate() - getBetTotal(store, tid),
      ...data,
    },
  };
}

function amountMembers(amounts: Map<string, bigint>): CompactObject {
  const members: CompactObject = {};
  for (const type of BET_TYPES) members[type] = amounts.get(type);
  return members;
}

async function relay(store: BoardStore, message: CompactObject, done: string): Promise<void> {
  if (!(store.isMaster && store.isFollowing)) return;
  const frame = writeCompact({ htype: 'bett', role: 'master', target: store.followTarget, data: message });
  try {
    await store.invoke('follow_ws_send', { message: frame });
    store.addLog(done);
  } catch (reason) {
    store.addLog(`[follow-bet] 중계 실패: ${messageOf(reason)}`);
  }
}

function upsertPending(store: BoardStore, tid: string, type: string, amount: bigint): void {
  const list = store.pendingBets.get(tid) ?? [];
  store.pendingBets.set(tid, list);
  const entry = list.find((bet) => bet.type === type);
  if (entry) entry.amount = amount;
  else list.push({ type, amount });
  store.lastBets.set(tid, copyBets(list));
}

const copyBets = (list: PlacedBet[]) => list.map((bet) => ({ ...bet }));

// Adds (or, negative, takes back) one click's amount; a type left at 0 or
// less leaves the map.
function adjust(amounts: Map<string, bigint>, type: string, delta: bigint): void {
  const amount = (amounts.get(type) ?? 0n) + delta;
  if (amount > 0n) amounts.set(type, amount);
  else amounts.delete(type);
}

export async function placeBet(store: BoardStore, tid: string, type: string): Promise<void> {
  if (!store.isConnected) return;
  const table = store.tables.get(tid);
  if (!table) return;
  store.followBetTables.delete(tid);
  const amounts = store.betAmounts.get(tid) ?? new Map<string, bigint>();
  store.betAmounts.set(tid, amounts);
  if ((type === 'player' && amounts.has('banker')) || (type === 'banker' && amounts.has('player'))) {
    showBetError(store, tid, '이런 종류의 베팅은 허용되지 않습니다.');
    return;
  }
  if ((type === 'playerPair' || type === 'bankerPair') && [...table.shoe].length >= 60) {
    showBetError(store, tid, '60라운드 이후부터 베팅 불가');
    return;
  }
  const chip = store.selectedChip;
  const accumulated = (amounts.get(type) ?? 0n) + chip;
  amounts.set(type, accumulated);
  const message = betMessage(store, tid, amountMembers(store.useIndividualBet ? new Map([[type, chip]]) : amounts));
  try {
    await store.invoke('ws_send', { message: writeCompact(message) });
  } catch (reason) {
    // An unsent chip must not ride along in the next combined request. Other
    // clicks may have changed the amount meanwhile: take back this chip only.
    adjust(amounts, type, -chip);
    store.addLog(`[bet] 실패: ${messageOf(reason)}`);
    return;
  }
  store.addLog(`[bet] ${type} ${formatAmount(accumulated)} @ ${tid8(tid)}`);
  upsertPending(store, tid, type, accumulated);
  const history = store.betClickHistory.get(tid) ?? [];
  history.push(type);
  store.betClickHistory.set(tid, history);
  store.requestRender();
  await relay(store, message, `[follow-bet] 중계: ${type} @ ${tid8(tid)}`);
}

// An unsent undo gives back exactly what it took: its click, where it stood
// in the history, and its amount, whatever other clicks did meanwhile. Bets
// the table dropped meanwhile (a failure, betsclosed, a new game) stay gone.
function putBackUndo(store: BoardStore, tid: string, history: string[], at: number, type: string, undoAmount: bigint): void {
  if (store.betClickHistory.get(tid) !== history) return;
  history.splice(Math.min(at, history.length), 0, type);
  const amounts = store.betAmounts.get(tid) ?? new Map<string, bigint>();
  store.betAmounts.set(tid, amounts);
  adjust(amounts, type, undoAmount);
}

export async function undoBet(store: BoardStore, tid: string): Promise<void> {
  const amounts = store.betAmounts.get(tid);
  const history = store.betClickHistory.get(tid);
  if (!store.isConnected || !amounts || !store.tables.has(tid) || !history || history.length === 0) return;
  const type = history.pop()!;
  const at = history.length;
  const current = amounts.get(type);
  const chip = store.selectedChip;
  const undoAmount = (current ?? 0n) < chip ? (current ?? 0n) : chip;
  const next = (current ?? 0n) - chip > 0n ? (current ?? 0n) - chip : 0n;
  amounts.set(type, next);
  const message = betMessage(store, tid, {
    ...(store.useIndividualBet ? {} : amountMembers(amounts)),
    action: 'undo',
    undoBetType: type,
    undoAmount,
  });
  try {
    await store.invoke('ws_send', { message: writeCompact(message) });
  } catch (reason) {
    putBackUndo(store, tid, history, at, type, undoAmount);
    store.addLog(`[undo] 실패: ${messageOf(reason)}`);
    return;
  }
  store.addLog(`[undo] ${type} → ${formatAmount(next)} @ ${tid8(tid)}`);
  const pending = store.pendingBets.get(tid);
  const entry = pending?.findIndex((bet) => bet.type === type) ?? -1;
  if (pending && entry >= 0) {
    if (next > 0n) pending[entry].amount = next;
    else pending.splice(entry, 1);
    if (pending.length === 0) store.pendingBets.delete(tid);
  }
  const left = store.pendingBets.get(tid);
  if (left && left.length > 0) store.lastBets.set(tid, copyBets(left));
  else store.lastBets.delete(tid);
  for (const [key, amount] of amounts) if (amount <= 0n) amounts.delete(key);
  if (amounts.size === 0) store.betAmounts.delete(tid);
  store.requestRender();
  await relay(store, message, `[follow-bet] 중계: undo ${type} @ ${tid8(tid)}`);
}

function frameObject(frame: string): JsonObject | null {
  const value = parseJson(frame);
  if (value === null) return null;
  if (!isObject(value)) throw new Error('invalid type, expected a struct');
  return value;
}

function dropBets(store: BoardStore, tid: string): boolean {
  const followed = store.followBetTables.delete(tid);
  store.pendingBets.delete(tid);
  store.lastBets.delete(tid);
  store.betAmounts.delete(tid);
  store.betClickHistory.delete(tid);
  return followed;
}

const isFollower = (store: BoardStore) => !store.isMaster && store.isFollowing;

export function handleBetResult(store: BoardStore, frame: string): void {
  const message = frameObject(frame);
  if (!message) return;
  const tid = textMember(message, 'table_id') ?? '';
  const error = textMember(message, 'error') ?? undefined;
  if (message.success === true) {
    store.addLog(`[bet_result] 성공 @ ${tid8(tid)}`);
    const pending = store.pendingBets.get(tid);
    if (tid !== '' && pending) store.lastBets.set(tid, copyBets(pending));
    return;
  }
  store.addLog(`[bet_result] 실패: ${error ?? ''} @ ${tid8(tid)}`);
  if (tid === '') return;
  const followed = dropBets(store, tid);
  showBetError(store, tid, '베팅 실패');
  if (isFollower(store)) showFollowToast(store, `${followed ? '따라가기' : '수동'} 베팅 실패: ${error ?? '거절됨'}`);
}

export function handleBetRejected(store: BoardStore, frame: string): void {
  const message = frameObject(frame);
  const gameId = message ? (textMember(message, 'gameId') ?? '') : '';
  if (!message || gameId === '') return;
  const gameTime = textMember(message, 'gameTime') ?? '';
  const tid = [...store.tables].find(([, table]) => table.gameId === gameId)?.[0];
  if (tid === undefined) return;
  store.addLog(`[bet_rejected] gameId=${[...gameId].slice(0, 8).join('')} time=${gameTime}`);
  const followed = dropBets(store, tid);
  showBetError(store, tid, `베팅이 거절되었습니다 (${gameTime})`);
  if (isFollower(store)) showFollowToast(store, `${followed ? '따라가기' : '수동'} 베팅 거절 (${gameTime})`);
}

export interface BetSummary {
  hasBets: boolean;
  hasResult: boolean;
  hit: boolean;
  net: bigint;
}

export function getTableBetSummary(store: BoardStore, tid: string): BetSummary {
  const bets = store.lastBets.get(tid);
  if (!bets || bets.length === 0) return { hasBets: false, hasResult: false, hit: false, net: 0n };
  const table = store.tables.get(tid);
  if (!table || table.gameResult === '') return { hasBets: true, hasResult: false, hit: false, net: 0n };
  const result = table.gameResult.toLowerCase();
  const mark = getLastBeadPairChar(table);
  let net = 0n;
  let hit = false;
  const win = (amount: bigint) => {
    hit = true;
    net += amount;
  };
  for (const { type, amount } of bets) {
    if (type === 'playerPair' || type === 'bankerPair') {
      if (mark === (type === 'playerPair' ? 'P' : 'B')) win(amount * 12n);
      else net -= amount;
    } else if (type === 'tie') {
      if (result === 'tie') win(amount * 9n);
      else net -= amount;
    } else if (result === 'tie') {
      // push
    } else if (type === result) {
      win(type === 'player' ? amount * 2n : BigInt(Math.trunc(Number(amount) * 1.95)));
    } else {
      net -= amount;
    }
  }
  return { hasBets: true, hasResult: true, hit, net };
}

export function getTableCardClass(store: BoardStore, tid: string): string {
  const summary = getTableBetSummary(store, tid);
  if (!summary.hasBets || !summary.hasResult) return '';
  return summary.hit ? 'bet-hit' : 'bet-miss';
}

export function getSingleBetResult(store: BoardStore, tid: string, type: string): { text: string; styleClass: string } {
  const table = store.tables.get(tid);
  const none = { text: '', styleClass: '' };
  const hit = { text: '적중', styleClass: 'text-info' };
  const miss = { text: '미적중', styleClass: 'text-secondary' };
  if (!table || table.gameResult === '') return none;
  if (type === 'playerPair' || type === 'bankerPair') {
    const mark = getLastBeadPairChar(table);
    if (mark === undefined) return none;
    return mark === (type === 'playerPair' ? 'P' : 'B') ? hit : miss;
  }
  const result = table.gameResult.toLowerCase();
  if (result === 'tie') return { text: '타이', styleClass: 'text-success' };
  return type === result ? hit : miss;
}
