import { describe, expect, it } from 'vitest';
import { placeBet, undoBet } from './betting';
import { onTauriMessage } from './dispatch';
import { followConnect, followDisconnect, joinChannel, onFollowMessage, openChannel, requestMasterList } from './follow';
import { fakeStore, messages, Rejection, type Answer } from './testing';

function follower(multiplier: number, answers: Record<string, Answer> = {}) {
  const made = fakeStore({ ws_send: null, follow_ws_send: null, follow_ws_connect: '{"status":"connected"}', ...answers });
  const { store } = made;
  onTauriMessage(store, '{"stype":"balance","balance":50000.5}');
  Object.assign(store, { isFollowing: true, isFollowConnected: true, followTarget: 'boss', joinedChannel: 'boss', followMultiplier: multiplier });
  return made;
}

const bett = (data: object, target = 'boss') => JSON.stringify({ htype: 'bett', role: 'master', target, data: { ctype: 'bet', data } });
const base = { tableId: 'table-1234-z', gameId: 'g', gameNo: '9', balance: 1 };
const sent = (platform: ReturnType<typeof follower>['platform']) =>
  platform.calls.filter((call) => call.command === 'ws_send').map((call) => call.args.message);

describe('copying relayed bets', () => {
  it('multiplies a combined bet and puts in the own balance', async () => {
    const { store, platform } = follower(3);
    await onFollowMessage(store, bett({ ...base, banker: 2000 }));
    expect(sent(platform)).toEqual(['{"ctype":"bet","data":{"tableId":"table-1234-z","gameId":"g","gameNo":"9","balance":44000,"banker":6000}}']);
    expect(store.pendingBets.get('table-1234-z')).toEqual([{ type: 'banker', amount: 6000n }]);
    expect(messages(store).at(-1)).toBe('[follow-bet] 수신→전송(x3): table=table-12');
    expect(store.followBetTables.has('table-1234-z')).toBe(true);
  });

  it('copies an individual undo without amount members and removes the pending entry', async () => {
    const { store, platform } = follower(2);
    store.pendingBets.set('table-1234-z', [{ type: 'player', amount: 2000n }]);
    await onFollowMessage(store, bett({ ...base, action: 'undo', undoBetType: 'player', undoAmount: 1000 }));
    expect(sent(platform)).toEqual([
      '{"ctype":"bet","data":{"tableId":"table-1234-z","gameId":"g","gameNo":"9","balance":50000,"action":"undo","undoBetType":"player","undoAmount":2000}}',
    ]);
    expect([store.pendingBets.has('table-1234-z'), store.lastBets.has('table-1234-z')]).toEqual([false, false]);
    expect(messages(store).at(-1)).toBe('[follow-bet] 수신→전송(x2): undo table=table-12');
  });

  it('sets a combined undo amount and replaces rather than adds on repeated individual bets', async () => {
    const { store } = follower(2);
    store.pendingBets.set('table-1234-z', [{ type: 'banker', amount: 4000n }]);
    await onFollowMessage(store, bett({ ...base, banker: 1000, action: 'undo', undoBetType: 'banker', undoAmount: 1000 }));
    expect(store.pendingBets.get('table-1234-z')).toEqual([{ type: 'banker', amount: 2000n }]);
    const one = follower(0);
    await onFollowMessage(one.store, bett({ ...base, player: 1000 }));
    await onFollowMessage(one.store, bett({ ...base, player: 1000 }));
    expect(sent(one.platform)).toHaveLength(2);
    expect(one.store.lastBets.get('table-1234-z')).toEqual([{ type: 'player', amount: 1000n }]);
  });

  const players = (platform: ReturnType<typeof follower>['platform']) => sent(platform).map((message) => JSON.parse(String(message)).data.player);

  // The relay can pass on another client's "start" as well as its bets.
  it('goes on copying the joined channel after the choice changed or a start frame named another', async () => {
    const { store, platform } = follower(1);
    Object.assign(store, { isFollowing: false, joinedChannel: '', masterList: ['ch', 'other'], followTarget: 'ch' });
    await joinChannel(store);
    store.followTarget = 'other';
    await onFollowMessage(store, bett({ ...base, player: 1000 }, 'ch'));
    await onFollowMessage(store, bett({ ...base, player: 2000 }, 'other'));
    await onFollowMessage(store, '{"htype":"start","role":"master","target":"other"}');
    await onFollowMessage(store, bett({ ...base, player: 3000 }, 'other'));
    await onFollowMessage(store, bett({ ...base, player: 4000 }, 'ch'));
    expect(players(platform)).toEqual([1000, 4000]);
    expect(store.joinedChannel).toBe('ch');
  });

  it('a start frame before joining anything sets following, and the own choice is the channel copied', async () => {
    const { store, platform } = follower(1);
    Object.assign(store, { isFollowing: false, joinedChannel: '', followTarget: 'ch' });
    await onFollowMessage(store, '{"htype":"start","role":"master","target":"other"}');
    expect([store.isFollowing, messages(store).at(-1)]).toEqual([true, '[follow] 채널 참여 확인']);
    await onFollowMessage(store, bett({ ...base, player: 1000 }, 'other'));
    await onFollowMessage(store, bett({ ...base, player: 2000 }, 'ch'));
    expect(players(platform)).toEqual([2000]);
  });

  it('ignores frames for masters, non-followers and frames without data, silently', async () => {
    const { store, platform } = follower(1);
    store.isMaster = true;
    await onFollowMessage(store, bett({ ...base, player: 1000 }));
    store.isMaster = false;
    await onFollowMessage(store, '{"htype":"bett","target":"boss"}');
    await onFollowMessage(store, '{"htype":"bett","target":"boss","data":{"ctype":"bet"}}');
    store.isFollowing = false;
    await onFollowMessage(store, bett({ ...base, player: 1000 }));
    expect(sent(platform)).toEqual([]);
    expect(messages(store).filter((line) => line.includes('follow'))).toEqual([]);
  });

  it('refuses another channel, fractions, negatives and text amounts; logs a failed send', async () => {
    const { store, platform } = follower(2);
    await onFollowMessage(store, bett({ ...base, player: 1000 }, 'other'));
    await onFollowMessage(store, bett({ ...base, player: 1000.5 }));
    await onFollowMessage(store, bett({ ...base, player: -1000 }));
    await onFollowMessage(store, bett({ ...base, player: '1000' }));
    platform.answers.set('ws_send', new Rejection('WebSocket not connected'));
    await onFollowMessage(store, bett({ ...base, player: 1000 }));
    expect(sent(platform)).toHaveLength(1);
    expect(messages(store).slice(-5)).toEqual([
      '[follow-bet] 전송 실패: the frame is not for the joined channel',
      '[follow-bet] 전송 실패: invalid amount `player`',
      '[follow-bet] 전송 실패: invalid amount `player`',
      '[follow-bet] 전송 실패: invalid amount `player`',
      '[follow-bet] 전송 실패: WebSocket not connected',
    ]);
    expect(store.pendingBets.size).toBe(0);
  });
});

describe('follow frames and controls', () => {
  it('dispatches by htype and logs what it cannot read', async () => {
    const { store } = follower(1);
    store.followTarget = '';
    await onFollowMessage(store, 'null');
    await onFollowMessage(store, '{"htype":""}');
    await onFollowMessage(store, 'not json');
    await onFollowMessage(store, '{"htype":"rqm","mlist":["a","b"]}');
    await onFollowMessage(store, '{"htype":"rqm","mlist":[]}');
    await onFollowMessage(store, '{"htype":"hello"}');
    await onFollowMessage(store, '{"htype":"follow_error","message":"eof"}');
    const lines = messages(store);
    expect(lines[0]).toBe('[follow] Unknown: null');
    expect(lines[1]).toBe('[follow] Unknown: {"htype":""}');
    expect(lines[2]).toMatch(/^\[follow-ERROR\] /);
    expect(lines.slice(3)).toEqual([
      '[follow] 채널 목록: a, b',
      '[follow] 채널 목록: ',
      '[follow] htype: hello',
      '[follow] 오류: {"htype":"follow_error","message":"eof"}',
      '[follow] 연결 끊김',
    ]);
    expect([store.followTarget, store.masterList, store.isFollowConnected, store.followStatusMessage]).toEqual(['a', [], false, '연결 끊김']);
  });

  it('connects with the user id as channel, opens it and relays; a failed send keeps the state and is logged', async () => {
    const made = fakeStore({ follow_ws_connect: '{"status":"connected"}', follow_ws_send: new Rejection('not open') });
    const { store, platform } = made;
    store.userId = 'me';
    await followConnect(store);
    expect([store.isFollowConnected, store.followTarget, store.followStatusMessage]).toEqual([true, 'me', '접속됨']);
    await openChannel(store);
    await requestMasterList(store);
    expect(store.isFollowing).toBe(false);
    expect(messages(store).slice(-2)).toEqual(['[follow] 전송 실패: not open', '[follow] 전송 실패: not open']);
    platform.answers.set('follow_ws_send', null);
    await joinChannel(store);
    expect(platform.calls.at(-1)!.args.message).toBe('{"htype":"start","role":"slave","target":"me"}');
    expect([store.isFollowing, store.followStatusMessage]).toEqual([true, '채널 접속: me']);
  });

  it('a disconnect empties the list and keeps the target, the multiplier and the followed tables', async () => {
    const { store } = follower(3, { follow_ws_disconnect: '{"status":"disconnected"}' });
    Object.assign(store, { masterList: ['boss'], followStatusMessage: '채널 접속: boss' });
    store.followBetTables.add('t1');
    await followDisconnect(store);
    expect([store.isFollowConnected, store.isFollowing, store.followStatusMessage, store.masterList]).toEqual([false, false, '', []]);
    expect([store.followTarget, store.followMultiplier, [...store.followBetTables]]).toEqual(['boss', 3, ['t1']]);
    expect(messages(store).at(-1)).toBe('[follow] 연결 해제');
  });

  it('relays a master bet that reaches a follower multiplied', async () => {
    const master = fakeStore({ ws_send: null, follow_ws_send: null });
    onTauriMessage(master.store, '{"stype":"table_list","tables":[{"tid":"table-1234-z","title":"A"}]}');
    Object.assign(master.store, { isConnected: true, isMaster: true, isFollowing: true, followTarget: 'boss' });
    const slave = follower(2);
    await placeBet(master.store, 'table-1234-z', 'banker');
    await undoBet(master.store, 'table-1234-z');
    for (const call of master.platform.calls.filter((c) => c.command === 'follow_ws_send')) await onFollowMessage(slave.store, call.args.message);
    expect(sent(slave.platform)).toEqual([
      '{"ctype":"bet","data":{"tableId":"table-1234-z","gameId":"","gameNo":"","balance":48000,"banker":2000}}',
      '{"ctype":"bet","data":{"tableId":"table-1234-z","gameId":"","gameNo":"","balance":50000,"banker":0,"action":"undo","undoBetType":"banker","undoAmount":2000}}',
    ]);
  });
});
