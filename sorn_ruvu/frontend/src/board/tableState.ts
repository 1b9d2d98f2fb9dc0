// Handlers of the table frames: table list, shoe, new game, game result,
// shuffles, bet status, timer, balance and strategy information.
import { matchPatternOnBetsOpen, updatePattern } from './patternPicks';
import { isObject, JsonError, looseText, objectOf } from './json';
import { parseWholeSeconds, readBalance, readNewGame, readShoe, readTableList, readTimer } from './messages';
import type { TableInfo } from './models';
import type { BoardStore } from './store';

export const TICK_MS = 200;

// A live table id: the frame's text, or nothing for a missing or empty id
// or a table without a record.
function knownTable(store: BoardStore, tid: string | undefined): TableInfo | undefined {
  return tid ? store.tables.get(tid) : undefined;
}

export function handleTableList(store: BoardStore, frame: string): void {
  const items = readTableList(frame);
  if (items === null) return;
  const next = new Map<string, TableInfo>();
  for (const item of items) {
    const old = store.tables.get(item.tid);
    if (old) {
      item.shoe = old.shoe;
      item.beadPlate = old.beadPlate;
      item.bigRoad = old.bigRoad;
      item.gameId = old.gameId;
      item.gameNo = old.gameNo;
      item.betsOpen = old.betsOpen;
      item.betsClosingSoon = old.betsClosingSoon;
      item.betsClosed = old.betsClosed;
      item.isShuffling = old.isShuffling;
      item.gameResult = old.gameResult;
    }
    next.set(item.tid, item); // a repeated tid keeps the first place
  }
  store.tables = next;
  store.addLog(`[table_list] ${items.length}개 테이블 수신`);
}

export function handleShoe(store: BoardStore, frame: string): void {
  const message = readShoe(frame);
  const table = knownTable(store, message.tableId);
  if (!table) return;
  table.shoe = message.shoe;
  table.beadPlate = message.beadPlate;
  table.bigRoad = message.bigRoad;
  void updatePattern(store, message.tableId, message.shoe);
}

export function handleNewGame(store: BoardStore, frame: string): void {
  const message = readNewGame(frame);
  const table = knownTable(store, message.tableId);
  if (!table) return;
  table.gameId = message.gameId;
  table.gameNo = message.gameNo;
  table.gameResult = '';
  store.lastBets.delete(message.tableId);
  store.pendingBets.delete(message.tableId);
  store.betClickHistory.delete(message.tableId);
}

export function handleGameResult(store: BoardStore, frame: string): void {
  const object = objectOf(frame);
  const tid = looseText(object, 'table_id');
  const table = knownTable(store, tid);
  if (!table) return;
  table.gameResult = (looseText(object, 'value') ?? '').toUpperCase();
}

export function handleShuffle(store: BoardStore, stype: string, frame: string): void {
  const table = knownTable(store, looseText(objectOf(frame), 'table_id'));
  if (!table) return;
  table.isShuffling = stype === 'startshuffling';
}

export function handleBetStatus(store: BoardStore, stype: string, frame: string): void {
  const tid = looseText(objectOf(frame), 'table_id');
  const table = knownTable(store, tid);
  if (!table || !tid) return;
  table.betsOpen = stype === 'betsopen';
  table.betsClosingSoon = stype === 'betsclosingsoon';
  table.betsClosed = stype === 'betsclosed';
  if (table.betsClosed) {
    store.timerTargets.delete(tid);
    store.betAmounts.delete(tid);
    store.betClickHistory.delete(tid);
    store.betErrors.delete(tid);
  }
  if (stype === 'betsopen') void matchPatternOnBetsOpen(store, tid, table.shoe);
}

export function handleTimer(store: BoardStore, frame: string): void {
  const message = readTimer(frame);
  if (!message.tableId) return;
  const seconds = parseWholeSeconds(message.value);
  if (seconds !== undefined && seconds > 0) {
    store.timerTargets.set(message.tableId, store.platform.now() + seconds * 1000);
    ensureTickTimer(store);
  } else {
    store.timerTargets.delete(message.tableId);
  }
}

export function getRemainingSeconds(store: BoardStore, tid: string): number {
  const deadline = store.timerTargets.get(tid);
  if (deadline === undefined) return 0;
  return Math.max(0, Math.ceil((deadline - store.platform.now()) / 1000));
}

// One page-wide re-render tick, first tick at once; never stopped while the
// page lives.
export function ensureTickTimer(store: BoardStore): void {
  if (store.tickTimer !== undefined) return;
  store.tickTimer = store.platform.setInterval(() => store.requestRender(), TICK_MS);
  store.requestRender();
}

export function stopTickTimer(store: BoardStore): void {
  if (store.tickTimer === undefined) return;
  store.platform.clearInterval(store.tickTimer);
  store.tickTimer = undefined;
}

export function handleBalance(store: BoardStore, frame: string): void {
  const balance = readBalance(frame);
  if (store.initialBalance === undefined) store.initialBalance = balance;
  store.currentBalance = balance;
}

function word(flag: boolean): string {
  return flag ? 'True' : 'False';
}

export function handleStrategyInfo(store: BoardStore, frame: string): void {
  const object = objectOf(frame);
  store.userId = looseText(object, 'user_id') ?? '';
  store.strategyCode = looseText(object, 'strategy') ?? '';
  store.useIndividualBet = store.strategyCode === 'evo';
  let master = false;
  if (Object.hasOwn(object, 'tags')) {
    const tags = object.tags;
    if (!isObject(tags)) throw new JsonError('invalid type for `tags`, expected an object');
    if (Object.hasOwn(tags, 'master')) {
      if (typeof tags.master !== 'boolean') throw new JsonError('invalid type for `master`, expected a boolean');
      master = tags.master;
    }
  }
  store.isMaster = master;
  store.addLog(
    `[strategy_info] user=${store.userId}, strategy=${store.strategyCode}, individualBet=${word(store.useIndividualBet)}, master=${word(store.isMaster)}`,
  );
}
