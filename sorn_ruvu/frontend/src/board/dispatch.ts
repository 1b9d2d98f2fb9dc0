// Hands each frame of the game socket to the handler of its kind. The table
// is open: later parts of the board add their kinds with registerHandler.
import { handleBetRejected, handleBetResult } from './betting';
import { handleDisconnected, handleWsError } from './connection';
import { messageOf } from './errors';
import { isObject, looseText, parseJson } from './json';
import type { BoardStore } from './store';
import {
  handleBalance,
  handleBetStatus,
  handleGameResult,
  handleNewGame,
  handleShoe,
  handleShuffle,
  handleStrategyInfo,
  handleTableList,
  handleTimer,
} from './tableState';

export type FrameHandler = (store: BoardStore, stype: string, frame: string) => void;

const handlers = new Map<string, FrameHandler>([
  ['table_list', (store, _, frame) => handleTableList(store, frame)],
  ['shoe', (store, _, frame) => handleShoe(store, frame)],
  ['new-game', (store, _, frame) => handleNewGame(store, frame)],
  ['timer', (store, _, frame) => handleTimer(store, frame)],
  ['betsopen', handleBetStatus],
  ['betsclosingsoon', handleBetStatus],
  ['betsclosed', handleBetStatus],
  ['startshuffling', handleShuffle],
  ['endshuffling', handleShuffle],
  ['gameresult', (store, _, frame) => handleGameResult(store, frame)],
  ['balance', (store, _, frame) => handleBalance(store, frame)],
  ['strategy_info', (store, _, frame) => handleStrategyInfo(store, frame)],
  ['bet_result', (store, _, frame) => handleBetResult(store, frame)],
  ['bet_rejected', (store, _, frame) => handleBetRejected(store, frame)],
  ['ws_disconnected', (store) => handleDisconnected(store)],
  ['ws_error', (store, _, frame) => handleWsError(store, frame)],
]);

export function registerHandler(stype: string, handler: FrameHandler): void {
  handlers.set(stype, handler);
}

// Throws when the text is not a JSON object or its handler fails; the
// state keeps what the handler changed before, and no render follows.
export function dispatchMessage(store: BoardStore, frame: string): void {
  const envelope = parseJson(frame);
  if (envelope !== null && !isObject(envelope)) throw new Error('invalid type, expected struct WsMessage');
  const stype = envelope === null ? '' : looseText(envelope, 'stype') ?? '';
  if (stype === '') {
    store.addLog(`[WARN] Unknown format: ${frame.slice(0, 80)}`);
    return;
  }
  const handler = handlers.get(stype);
  if (handler) handler(store, stype, frame);
  else store.addLog(`[INFO] stype: ${stype}`);
  store.requestRender();
}

// The page's entry point for a game-socket frame: never fails.
export function onTauriMessage(store: BoardStore, payload: unknown): void {
  try {
    dispatchMessage(store, typeof payload === 'string' ? payload : String(payload));
  } catch (reason) {
    store.addLog(`[ERROR] ${messageOf(reason)}`);
  }
}
