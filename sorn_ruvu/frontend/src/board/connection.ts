// The game socket and the six settings, as the page asks the native core
// for them. No operation lets a failure escape.
import { messageOf } from './errors';
import { Decimal } from './decimal';
import { looseText, objectOf } from './json';
import type { BoardStore } from './store';

export async function connect(store: BoardStore): Promise<void> {
  store.statusMessage = '접속 중...';
  store.requestRender();
  try {
    await store.invoke('ws_connect');
    store.isConnected = true;
    store.statusMessage = '접속됨';
    store.lastError = '';
    store.addLog('[ws] 접속 성공');
  } catch (reason) {
    store.isConnected = false;
    store.statusMessage = '접속 실패';
    store.lastError = messageOf(reason);
    store.addLog(`[ws] 접속 실패: ${store.lastError}`);
  }
  store.requestRender();
}

export async function disconnect(store: BoardStore): Promise<void> {
  try {
    await store.invoke('ws_disconnect');
    store.isConnected = false;
    store.statusMessage = '연결 끊김';
    store.tables = new Map();
    store.initialBalance = undefined;
    store.currentBalance = Decimal.zero;
    store.addLog('[ws] 연결 해제');
  } catch (reason) {
    store.addLog(`[ws] 해제 오류: ${messageOf(reason)}`);
  }
  store.requestRender();
}

export function handleDisconnected(store: BoardStore): void {
  store.isConnected = false;
  store.statusMessage = '연결 끊김';
  store.addLog('[ws] 서버 연결 종료');
}

export function handleWsError(store: BoardStore, frame: string): void {
  store.isConnected = false;
  store.statusMessage = '오류 발생';
  let message: string | undefined;
  try {
    message = looseText(objectOf(frame), 'message');
  } catch {
    message = undefined;
  }
  store.lastError = message === undefined ? 'Unknown error' : message;
  store.addLog(`[ws_error] ${store.lastError}`);
}

export function toggleSettingsPanel(store: BoardStore): void {
  store.showSettingsPanel = !store.showSettingsPanel;
  store.wsPortSaved = false;
}

export function settingsJson(store: BoardStore): string {
  return JSON.stringify({
    ws_port: store.wsPort,
    show_top_rooms: store.showTopRooms,
    show_bottom_rooms: store.showBottomRooms,
    show_tie_pair_rooms: store.showTiePairRooms,
    show_pattern_pick_rooms: store.showPatternPickRooms,
    enable_pick_alarm: store.enablePickAlarm,
  });
}

// Resolves whether the native core took the settings.
export async function saveSettings(store: BoardStore): Promise<boolean> {
  try {
    await store.invoke('save_settings', { settingsJson: settingsJson(store) });
    return true;
  } catch (reason) {
    store.addLog(`[settings] 설정 저장 실패: ${messageOf(reason)}`);
    return false;
  }
}

// After the port field committed a new whole number into wsPort. A refused
// save keeps the typed port: the native core points its address at the new
// port before it writes the file, so the next connect uses that port.
// "저장됨" stands only beside a port that went through its own save.
export async function onWsPortChanged(store: BoardStore): Promise<void> {
  store.wsPortSaved = false;
  if (store.wsPort < 1 || store.wsPort > 65535) {
    store.requestRender();
    return;
  }
  const port = store.wsPort;
  if (await saveSettings(store)) {
    store.wsPortSaved = true;
    store.addLog(`[settings] WebSocket 포트 변경: ${port}`);
  }
  store.requestRender();
}

export type DisplaySwitch = 'showTopRooms' | 'showBottomRooms' | 'showTiePairRooms' | 'showPatternPickRooms' | 'enablePickAlarm';

export async function toggleDisplaySwitch(store: BoardStore, name: DisplaySwitch): Promise<void> {
  store[name] = !store[name];
  store.requestRender();
  await saveSettings(store);
}

// Start step 2: the get_settings reply into the six values; a missing key
// keeps its default, the JSON null changes nothing. Throws when the reply
// cannot be read.
export function applySettingsReply(store: BoardStore, reply: string): void {
  const value = JSON.parse(reply) as unknown;
  if (value === null) return;
  if (typeof value !== 'object' || Array.isArray(value)) throw new Error('invalid type, expected struct AppSettingsDto');
  const raw = value as Record<string, unknown>;
  const read = <T>(key: string, type: 'number' | 'boolean', fallback: T): T => {
    if (!Object.hasOwn(raw, key)) return fallback;
    const v = raw[key];
    if (typeof v !== type || (type === 'number' && !Number.isInteger(v))) throw new Error(`invalid type for \`${key}\``);
    return v as T;
  };
  const next = {
    wsPort: read('ws_port', 'number', 9001),
    showTopRooms: read('show_top_rooms', 'boolean', true),
    showBottomRooms: read('show_bottom_rooms', 'boolean', true),
    showTiePairRooms: read('show_tie_pair_rooms', 'boolean', true),
    showPatternPickRooms: read('show_pattern_pick_rooms', 'boolean', true),
    enablePickAlarm: read('enable_pick_alarm', 'boolean', true),
  };
  Object.assign(store, next);
}

