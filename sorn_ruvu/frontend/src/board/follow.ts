// The follow relay: a master opens a channel and relays its own bets; a
// follower joins one and copies each relayed bet through its own game
// socket, multiplied.
import { BET_TYPES } from './betting';
import { writeCompact, type CompactObject } from './compactJson';
import { messageOf } from './errors';
import { isObject, JsonNumber, parseJson, textMember, type Json, type JsonObject } from './json';
import type { BoardStore } from './store';

const tid8 = (tid: string) => [...tid].slice(0, 8).join('');

export async function followConnect(store: BoardStore): Promise<void> {
  store.followStatusMessage = '접속 중...';
  store.requestRender();
  try {
    await store.invoke('follow_ws_connect');
    store.isFollowConnected = true;
    store.followStatusMessage = '접속됨';
    if (store.followTarget === '') store.followTarget = store.userId;
    store.addLog('[follow] 접속 성공');
  } catch (reason) {
    store.isFollowConnected = false;
    store.followStatusMessage = `접속 실패: ${messageOf(reason)}`;
    store.addLog(`[follow] 접속 실패: ${messageOf(reason)}`);
  }
  store.requestRender();
}

export async function followDisconnect(store: BoardStore): Promise<void> {
  try {
    await store.invoke('follow_ws_disconnect');
    store.isFollowConnected = false;
    store.isFollowing = false;
    store.joinedChannel = '';
    store.followStatusMessage = '';
    store.masterList = [];
    store.addLog('[follow] 연결 해제');
  } catch (reason) {
    store.addLog(`[follow] 해제 오류: ${messageOf(reason)}`);
  }
  store.requestRender();
}

// A failed send leaves the follow state as it was and is logged.
async function sendFrame(store: BoardStore, frame: CompactObject): Promise<boolean> {
  try {
    await store.invoke('follow_ws_send', { message: writeCompact(frame) });
    return true;
  } catch (reason) {
    store.addLog(`[follow] 전송 실패: ${messageOf(reason)}`);
    return false;
  }
}

export async function openChannel(store: BoardStore): Promise<void> {
  if (!store.isFollowConnected) return;
  if (store.followTarget === '') store.followTarget = store.userId;
  if (await sendFrame(store, { htype: 'start', role: 'master', target: store.followTarget })) {
    store.isFollowing = true;
    store.joinedChannel = store.followTarget;
    store.followStatusMessage = `채널 열림: ${store.followTarget}`;
    store.addLog(`[follow] 채널 열림: ${store.followTarget}`);
  }
  store.requestRender();
}

export async function requestMasterList(store: BoardStore): Promise<void> {
  if (!store.isFollowConnected) return;
  if (await sendFrame(store, { htype: 'rqm', role: 'slave' })) store.addLog('[follow] 채널 조회 요청');
  store.requestRender();
}

export async function joinChannel(store: BoardStore): Promise<void> {
  if (!store.isFollowConnected || store.followTarget === '') return;
  if (await sendFrame(store, { htype: 'start', role: 'slave', target: store.followTarget })) {
    store.isFollowing = true;
    store.joinedChannel = store.followTarget;
    store.followStatusMessage = `채널 접속: ${store.followTarget}`;
    store.addLog(`[follow] 채널 접속: ${store.followTarget}`);
  }
  store.requestRender();
}

function handleMasterList(store: BoardStore, frame: JsonObject): void {
  if (Object.hasOwn(frame, 'mlist') && frame.mlist === null) return;
  const list = frame.mlist ?? [];
  if (!Array.isArray(list)) throw new Error('invalid type: expected a sequence for `mlist`');
  const names = list.map((item) => {
    if (typeof item !== 'string') throw new Error('invalid type: expected a string in `mlist`');
    return item;
  });
  store.masterList = names;
  if (names.length > 0 && store.followTarget === '') store.followTarget = names[0];
  store.addLog(`[follow] 채널 목록: ${names.join(', ')}`);
}

function handleFollowDisconnected(store: BoardStore): void {
  store.isFollowConnected = false;
  store.isFollowing = false;
  store.joinedChannel = '';
  store.followStatusMessage = '연결 끊김';
  store.followBetTables.clear();
  store.addLog('[follow] 연결 끊김');
}

class CopyRefused extends Error {}

// A whole amount of 0 or more, exact at any size.
function amountOf(value: Json, key: string): bigint | undefined {
  if (value === undefined || value === null) return undefined;
  if (!(value instanceof JsonNumber) || !/^[0-9]+$/.test(value.text)) throw new CopyRefused(`invalid amount \`${key}\``);
  return BigInt(value.text);
}

const AMOUNT_KEYS = [...BET_TYPES, 'undoAmount'] as const;

async function handleFollowBet(store: BoardStore, frame: JsonObject): Promise<void> {
  if (store.isMaster || !store.isFollowing) return;
  const outer = frame.data;
  if (!isObject(outer)) return;
  const bet = outer.data;
  if (!isObject(bet)) return;
  const tableId = textMember(bet, 'tableId') ?? '';
  const action = textMember(bet, 'action') ?? undefined;
  const undoBetType = textMember(bet, 'undoBetType') ?? undefined;
  const multiplier = BigInt(Math.max(1, Math.trunc(store.followMultiplier)));
  let message: CompactObject;
  const amounts = new Map<string, bigint>();
  try {
    // Only the channel this board joined may place bets through it; a board
    // that joined nothing itself (following on the relay's word) takes its own
    // choice.
    const joined = store.joinedChannel || store.followTarget;
    if ((textMember(frame, 'target') ?? '') !== joined) throw new CopyRefused('the frame is not for the joined channel');
    for (const key of AMOUNT_KEYS) {
      const amount = amountOf(bet[key], key);
      if (amount !== undefined) amounts.set(key, amount * multiplier);
    }
    let total = 0n;
    for (const type of BET_TYPES) total += amounts.get(type) ?? 0n;
    const data: CompactObject = {
      tableId,
      gameId: textMember(bet, 'gameId') ?? '',
      gameNo: textMember(bet, 'gameNo') ?? '',
      balance: store.currentBalance.truncate() - total,
    };
    for (const type of BET_TYPES) data[type] = amounts.get(type);
    Object.assign(data, { action, undoBetType, undoAmount: amounts.get('undoAmount') });
    message = { ctype: 'bet', data };
    await store.invoke('ws_send', { message: writeCompact(message) });
  } catch (reason) {
    store.addLog(`[follow-bet] 전송 실패: ${messageOf(reason)}`);
    return;
  }
  store.addLog(`[follow-bet] 수신→전송(x${multiplier}): ${action === 'undo' ? 'undo ' : ''}table=${tid8(tableId)}`);
  if (tableId === '') return;
  store.followBetTables.add(tableId);
  if (action === 'undo') {
    const pending = store.pendingBets.get(tableId);
    if (!pending) return;
    const index = pending.findIndex((entry) => entry.type === (undoBetType ?? ''));
    if (index >= 0) {
      const amount = (BET_TYPES as readonly string[]).includes(pending[index].type) ? amounts.get(pending[index].type) : undefined;
      if (amount !== undefined && amount > 0n) pending[index].amount = amount;
      else pending.splice(index, 1);
    }
    if (pending.length === 0) {
      store.pendingBets.delete(tableId);
      store.lastBets.delete(tableId);
    } else store.lastBets.set(tableId, pending.map((entry) => ({ ...entry })));
    return;
  }
  const pending = store.pendingBets.get(tableId) ?? [];
  store.pendingBets.set(tableId, pending);
  for (const type of BET_TYPES) {
    const amount = amounts.get(type);
    if (amount === undefined) continue;
    const entry = pending.find((bet) => bet.type === type);
    if (entry) entry.amount = amount;
    else pending.push({ type, amount });
  }
  store.lastBets.set(tableId, pending.map((entry) => ({ ...entry })));
}

export async function dispatchFollowMessage(store: BoardStore, text: string): Promise<void> {
  const frame = parseJson(text);
  if (frame !== null && !isObject(frame)) throw new Error('invalid type, expected struct FollowMessage');
  const htype = frame === null ? '' : (textMember(frame, 'htype') ?? '');
  if (frame === null || htype === '') {
    store.addLog(`[follow] Unknown: ${[...text].slice(0, 80).join('')}`);
    return;
  }
  switch (htype) {
    case 'rqm':
      handleMasterList(store, frame);
      break;
    case 'bett':
      await handleFollowBet(store, frame);
      break;
    // The relay may pass on another client's "start": it confirms, and never
    // moves the board to the channel it names.
    case 'start':
      store.isFollowing = true;
      store.addLog('[follow] 채널 참여 확인');
      break;
    case 'follow_disconnected':
      handleFollowDisconnected(store);
      break;
    case 'follow_error':
      store.addLog(`[follow] 오류: ${text}`);
      handleFollowDisconnected(store);
      break;
    default:
      store.addLog(`[follow] htype: ${htype}`);
  }
  store.requestRender();
}

// The page's entry point for a follow-socket frame: never fails.
export async function onFollowMessage(store: BoardStore, payload: unknown): Promise<void> {
  try {
    await dispatchFollowMessage(store, typeof payload === 'string' ? payload : String(payload));
  } catch (reason) {
    store.addLog(`[follow-ERROR] ${messageOf(reason)}`);
  }
}
