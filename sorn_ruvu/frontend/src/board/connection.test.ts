import { describe, expect, it } from 'vitest';
import { applySettingsReply, connect, disconnect, onWsPortChanged, toggleDisplaySwitch, toggleSettingsPanel } from './connection';
import { onTauriMessage } from './dispatch';
import { fakeStore, messages, Rejection } from './testing';

const DEFAULTS =
  '{"ws_port":9001,"show_top_rooms":true,"show_bottom_rooms":true,"show_tie_pair_rooms":true,"show_pattern_pick_rooms":true,"enable_pick_alarm":true}';

describe('connect and disconnect', () => {
  it.each(['{"status":"connected"}', '{"status":"already_connected"}'])('connects on %s with "접속 중..." shown first', async (reply) => {
    const { store } = fakeStore({ ws_connect: reply });
    store.lastError = 'old';
    const shown: string[] = [];
    store.onRender(() => shown.push(store.statusMessage));
    await connect(store);
    expect(shown).toEqual(['접속 중...', '접속됨']);
    expect([store.isConnected, store.lastError]).toEqual([true, '']);
    expect(messages(store)).toEqual(['[ws] 접속 성공']);
  });

  it('a refused connect shows the native text', async () => {
    const { store } = fakeStore({ ws_connect: new Rejection('WS connect error: TCP connect error: refused') });
    await connect(store);
    expect([store.isConnected, store.statusMessage, store.lastError]).toEqual([false, '접속 실패', 'WS connect error: TCP connect error: refused']);
    expect(messages(store)).toEqual(['[ws] 접속 실패: WS connect error: TCP connect error: refused']);
  });

  it('the user disconnect empties tables and balances, nothing else', async () => {
    const { store } = fakeStore({ ws_connect: '{}', ws_disconnect: '{"status":"disconnected"}' });
    await connect(store);
    onTauriMessage(store, '{"stype":"table_list","tables":[{"tid":"a","title":"A"}]}');
    onTauriMessage(store, '{"stype":"balance","balance":10}');
    onTauriMessage(store, '{"stype":"timer","table_id":"a","value":"9"}');
    store.lastError = 'kept';
    await disconnect(store);
    expect([store.isConnected, store.statusMessage, store.tables.size, store.initialBalance, store.currentBalance.toString()]).toEqual([
      false,
      '연결 끊김',
      0,
      undefined,
      '0',
    ]);
    expect([store.timerTargets.has('a'), store.lastError]).toEqual([true, 'kept']);
    expect(messages(store).at(-1)).toBe('[ws] 연결 해제');
  });

  it('a refused disconnect only logs', async () => {
    const { store } = fakeStore({ ws_connect: '{}', ws_disconnect: new Rejection('Lock error: x') });
    await connect(store);
    await disconnect(store);
    expect([store.isConnected, store.statusMessage]).toEqual([true, '접속됨']);
    expect(messages(store).at(-1)).toBe('[ws] 해제 오류: Lock error: x');
  });

  it('the bridge closing keeps tables and balance', async () => {
    const { store } = fakeStore({ ws_connect: '{}' });
    await connect(store);
    onTauriMessage(store, '{"stype":"table_list","tables":[{"tid":"a","title":"A"}]}');
    onTauriMessage(store, '{"stype":"balance","balance":10}');
    onTauriMessage(store, '{"stype":"ws_disconnected"}');
    expect([store.isConnected, store.statusMessage, store.tables.size, store.currentBalance.toString()]).toEqual([false, '연결 끊김', 1, '10']);
    expect(messages(store).at(-1)).toBe('[ws] 서버 연결 종료');
  });

  it.each([
    ['{"stype":"ws_error","message":"WebSocket read error: reset"}', 'WebSocket read error: reset'],
    ['{"stype":"ws_error"}', 'Unknown error'],
    ['{"stype":"ws_error","message":{"x":1}}', 'Unknown error'],
  ])('a read error %s shows %s', (frame, shown) => {
    const { store } = fakeStore();
    store.isConnected = true;
    onTauriMessage(store, frame);
    expect([store.isConnected, store.statusMessage, store.lastError]).toEqual([false, '오류 발생', shown]);
    expect(messages(store)).toEqual([`[ws_error] ${shown}`]);
  });
});

describe('settings', () => {
  it('loads a reply key by key, keeping defaults for missing keys; null changes nothing', () => {
    const { store } = fakeStore();
    applySettingsReply(store, '{"ws_port":9100,"enable_pick_alarm":false}');
    expect([store.wsPort, store.enablePickAlarm, store.showTopRooms]).toEqual([9100, false, true]);
    applySettingsReply(store, 'null');
    expect(store.wsPort).toBe(9100);
    expect(() => applySettingsReply(store, '{"ws_port":"x"}')).toThrow();
    expect(store.wsPort).toBe(9100);
  });

  it('a port change saves all six values, then marks and logs; a refused save marks nothing and keeps the typed port', async () => {
    const { store, platform } = fakeStore({ save_settings: '{"status":"ok"}' });
    store.wsPort = 9100;
    await onWsPortChanged(store);
    expect(platform.calls).toEqual([{ command: 'save_settings', args: { settingsJson: DEFAULTS.replace('9001', '9100') } }]);
    expect(store.wsPortSaved).toBe(true);
    toggleSettingsPanel(store);
    expect([store.showSettingsPanel, store.wsPortSaved]).toEqual([true, false]);

    platform.answers.set('save_settings', new Rejection('Parse error: invalid value'));
    store.wsPort = 9200;
    await onWsPortChanged(store);
    expect(messages(store)).toEqual(['[settings] WebSocket 포트 변경: 9100', '[settings] 설정 저장 실패: Parse error: invalid value']);
    expect([store.wsPortSaved, store.wsPort]).toEqual([false, 9200]);
  });

  it.each([0, 70000])('port %i is not saved by the field, but a later switch saves it', async (port) => {
    const { store, platform } = fakeStore({ save_settings: '{"status":"ok"}' });
    store.wsPort = port;
    await onWsPortChanged(store);
    expect(platform.calls).toEqual([]);
    expect(store.wsPortSaved).toBe(false);
    await toggleDisplaySwitch(store, 'showTiePairRooms');
    expect(platform.calls[0].args.settingsJson).toBe(DEFAULTS.replace('9001', String(port)).replace('"show_tie_pair_rooms":true', '"show_tie_pair_rooms":false'));
  });

  it('a failed switch save keeps the switch in its new position', async () => {
    const { store } = fakeStore({ save_settings: new Rejection('Permission denied') });
    await toggleDisplaySwitch(store, 'enablePickAlarm');
    expect(store.enablePickAlarm).toBe(false);
    expect(messages(store)).toEqual(['[settings] 설정 저장 실패: Permission denied']);
  });
});
