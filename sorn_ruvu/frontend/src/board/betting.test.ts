import { describe, expect, it } from 'vitest';
import {
  getBetTotal,
  getSingleBetResult,
  getTableBetSummary,
  getTableCardClass,
  placeBet,
  selectChip,
  undoBet,
} from './betting';
import { onTauriMessage } from './dispatch';
import { fireTimeouts, fakeStore, messages, Rejection, settle, type Answer } from './testing';

function board(answers: Record<string, Answer> = {}) {
  const made = fakeStore({ ws_send: null, follow_ws_send: null, ...answers });
  const { store } = made;
  onTauriMessage(store, '{"stype":"table_list","tables":[{"tid":"table-0001-x","title":"A"}]}');
  onTauriMessage(store, '{"stype":"new-game","table_id":"table-0001-x","game_id":"g1","game_no":7}');
  onTauriMessage(store, '{"stype":"balance","balance":10500.75}');
  store.isConnected = true;
  made.platform.calls.length = 0;
  return made;
}

const TID = 'table-0001-x';
const sent = (platform: ReturnType<typeof board>['platform'], command = 'ws_send') =>
  platform.calls.filter((call) => call.command === command).map((call) => call.args.message);

describe('bets and undos', () => {
  it('writes combined requests with accumulated amounts in member order and the balance after the click', async () => {
    const { store, platform } = board();
    await placeBet(store, TID, 'player');
    await placeBet(store, TID, 'tie');
    await placeBet(store, TID, 'tie');
    expect(sent(platform)).toEqual([
      '{"ctype":"bet","data":{"tableId":"table-0001-x","gameId":"g1","gameNo":"7","balance":9500,"player":1000}}',
      '{"ctype":"bet","data":{"tableId":"table-0001-x","gameId":"g1","gameNo":"7","balance":8500,"player":1000,"tie":1000}}',
      '{"ctype":"bet","data":{"tableId":"table-0001-x","gameId":"g1","gameNo":"7","balance":7500,"player":1000,"tie":2000}}',
    ]);
    expect(messages(store)).toContain('[bet] tie 2,000 @ table-00');
    expect(store.lastBets.get(TID)).toEqual([{ type: 'player', amount: 1000n }, { type: 'tie', amount: 2000n }]);
  });

  it('sends only the clicked chip in individual mode; undos carry no amount members there', async () => {
    const { store, platform } = board();
    store.useIndividualBet = true;
    await placeBet(store, TID, 'banker');
    await placeBet(store, TID, 'banker');
    await undoBet(store, TID);
    expect(sent(platform)).toEqual([
      '{"ctype":"bet","data":{"tableId":"table-0001-x","gameId":"g1","gameNo":"7","balance":9500,"banker":1000}}',
      '{"ctype":"bet","data":{"tableId":"table-0001-x","gameId":"g1","gameNo":"7","balance":8500,"banker":1000}}',
      '{"ctype":"bet","data":{"tableId":"table-0001-x","gameId":"g1","gameNo":"7","balance":9500,"action":"undo","undoBetType":"banker","undoAmount":1000}}',
    ]);
    expect(messages(store)).toContain('[bet] banker 2,000 @ table-00');
    expect(store.pendingBets.get(TID)).toEqual([{ type: 'banker', amount: 1000n }]);
  });

  it('undoes with the chip selected now and purges a type brought to nothing', async () => {
    const { store, platform } = board();
    selectChip(store, 10000n);
    await placeBet(store, TID, 'banker');
    selectChip(store, 1000n);
    await undoBet(store, TID);
    expect(sent(platform)[1]).toBe(
      '{"ctype":"bet","data":{"tableId":"table-0001-x","gameId":"g1","gameNo":"7","balance":1500,"banker":9000,"action":"undo","undoBetType":"banker","undoAmount":1000}}',
    );
    await undoBet(store, TID);
    expect(sent(platform)).toHaveLength(2);
    selectChip(store, 10000n);
    await placeBet(store, TID, 'banker');
    await undoBet(store, TID);
    expect(sent(platform)[3]).toContain('"banker":9000,"action":"undo","undoBetType":"banker","undoAmount":10000}');
    expect(store.lastBets.get(TID)).toEqual([{ type: 'banker', amount: 9000n }]);
    // The 10K chip on a 1K click: the type leaves every list.
    selectChip(store, 1000n);
    await placeBet(store, 'table-0001-x', 'tie');
    selectChip(store, 10000n);
    await undoBet(store, TID);
    expect(sent(platform)[5]).toContain('"banker":9000,"tie":0,"action":"undo","undoBetType":"tie","undoAmount":1000}');
    expect(store.betAmounts.get(TID)).toEqual(new Map([['banker', 9000n]]));
    expect(store.pendingBets.get(TID)).toEqual([{ type: 'banker', amount: 9000n }]);
  });

  it('refuses opposite sides and late pairs with an error that clears after its own wait', async () => {
    const { store, platform } = board();
    await placeBet(store, TID, 'banker');
    await placeBet(store, TID, 'player');
    expect(store.betErrors.get(TID)).toBe('이런 종류의 베팅은 허용되지 않습니다.');
    await undoBet(store, TID);
    await placeBet(store, TID, 'player');
    store.tables.get(TID)!.shoe = 'P'.repeat(59);
    await placeBet(store, TID, 'playerPair');
    store.tables.get(TID)!.shoe = 'P'.repeat(60);
    await placeBet(store, TID, 'bankerPair');
    expect(store.betErrors.get(TID)).toBe('60라운드 이후부터 베팅 불가');
    expect(sent(platform)).toHaveLength(4);
    expect(platform.timeouts.map((t) => t.ms)).toEqual([2500, 2500]);
    fireTimeouts(platform);
    expect(store.betErrors.has(TID)).toBe(false);
  });

  it('leaves amounts and clicks as they were when ws_send fails', async () => {
    const { store, platform } = board();
    await placeBet(store, TID, 'banker');
    platform.answers.set('ws_send', new Rejection('WebSocket not connected'));
    await placeBet(store, TID, 'banker');
    await placeBet(store, TID, 'tie');
    await undoBet(store, TID);
    expect(store.betAmounts.get(TID)).toEqual(new Map([['banker', 1000n]]));
    expect(store.betClickHistory.get(TID)).toEqual(['banker']);
    expect(messages(store).slice(-3)).toEqual(['[bet] 실패: WebSocket not connected', '[bet] 실패: WebSocket not connected', '[undo] 실패: WebSocket not connected']);
    platform.answers.set('ws_send', null);
    await placeBet(store, TID, 'banker');
    expect(sent(platform).at(-1)).toContain('"balance":8500,"banker":2000}');
  });

  // ws_send calls wait until the test answers each one.
  function holdSends(platform: ReturnType<typeof board>['platform']) {
    const held: { resolve: () => void; reject: (text: string) => void }[] = [];
    platform.answers.set('ws_send', () => new Promise((resolve, reject) => held.push({ resolve: () => resolve(null), reject })));
    return held;
  }

  it.each([
    ['the first fails, the second goes through', ['fail', 'ok'], new Map([['banker', 1000n]]), ['banker'], 'balance":8500,"banker":2000}'],
    ['both fail', ['fail', 'fail'], new Map(), [], 'balance":9500,"banker":1000}'],
  ])('two clicks in flight, %s: only the unsent chips are taken back', async (_, outcomes, amounts, history, next) => {
    const { store, platform } = board();
    const held = holdSends(platform);
    const clicks = [placeBet(store, TID, 'banker'), placeBet(store, TID, 'banker')];
    await settle();
    outcomes.forEach((outcome, i) => (outcome === 'ok' ? held[i].resolve() : held[i].reject('WebSocket not connected')));
    await Promise.all(clicks);
    expect(store.betAmounts.get(TID)).toEqual(amounts);
    expect(store.betClickHistory.get(TID) ?? []).toEqual(history);
    platform.answers.set('ws_send', null);
    await placeBet(store, TID, 'banker');
    expect(sent(platform).at(-1)).toContain(next);
  });

  it('a failed undo puts back only what it took, beside a click sent meanwhile', async () => {
    const { store, platform } = board();
    await placeBet(store, TID, 'banker');
    await placeBet(store, TID, 'banker');
    const held = holdSends(platform);
    const undo = undoBet(store, TID);
    const click = placeBet(store, TID, 'banker');
    await settle();
    held[0].reject('WebSocket not connected');
    held[1].resolve();
    await Promise.all([undo, click]);
    expect(store.betAmounts.get(TID)).toEqual(new Map([['banker', 3000n]]));
    expect(store.betClickHistory.get(TID)).toEqual(['banker', 'banker', 'banker']);
    expect(messages(store)).toContain('[undo] 실패: WebSocket not connected');
    platform.answers.set('ws_send', null);
    await placeBet(store, TID, 'banker');
    expect(sent(platform).at(-1)).toContain('balance":6500,"banker":4000}');
  });

  it('does nothing while not connected or for an unknown table', async () => {
    const { store, platform } = board();
    await placeBet(store, 'nope', 'banker');
    store.isConnected = false;
    await placeBet(store, TID, 'banker');
    expect(platform.calls).toEqual([]);
  });

  it('relays a master bet to the channel', async () => {
    const { store, platform } = board();
    Object.assign(store, { isMaster: true, isFollowing: true, followTarget: 'ch1' });
    await placeBet(store, TID, 'banker');
    expect(sent(platform, 'follow_ws_send')).toEqual([
      '{"htype":"bett","role":"master","target":"ch1","data":{"ctype":"bet","data":{"tableId":"table-0001-x","gameId":"g1","gameNo":"7","balance":9500,"banker":1000}}}',
    ]);
    expect(messages(store).at(-1)).toBe('[follow-bet] 중계: banker @ table-00');
  });
});

describe('answers of the game', () => {
  it('a success lists a copy of the pending bets and changes nothing else', async () => {
    const { store } = board();
    await placeBet(store, TID, 'banker');
    store.lastBets.delete(TID);
    onTauriMessage(store, `{"stype":"bet_result","table_id":"${TID}","game_id":"g1","success":true}`);
    expect(messages(store).at(-1)).toBe('[bet_result] 성공 @ table-00');
    expect(store.lastBets.get(TID)).toEqual([{ type: 'banker', amount: 1000n }]);
    expect(store.lastBets.get(TID)).not.toBe(store.pendingBets.get(TID));
    expect([store.betAmounts.get(TID), store.betClickHistory.get(TID), store.betErrors.has(TID)]).toEqual([new Map([['banker', 1000n]]), ['banker'], false]);
  });

  it('drops the bets on a failure and toasts a follower; a rejection finds its table by game id', async () => {
    const { store, platform } = board();
    Object.assign(store, { isFollowing: true });
    await placeBet(store, TID, 'banker');
    store.followBetTables.add(TID);
    onTauriMessage(store, `{"stype":"bet_result","table_id":"${TID}","game_id":"g1","success":false}`);
    expect([store.lastBets.has(TID), store.betAmounts.has(TID), store.betErrors.get(TID)]).toEqual([false, false, '베팅 실패']);
    expect(store.followToast).toBe('따라가기 베팅 실패: 거절됨');
    onTauriMessage(store, '{"stype":"bet_rejected","gameId":"other","gameTime":"12:00"}');
    const before = messages(store).length;
    onTauriMessage(store, '{"stype":"bet_rejected","gameId":"g1","gameTime":"12:00"}');
    expect(messages(store).slice(before)).toEqual(['[bet_rejected] gameId=g1 time=12:00']);
    expect(store.betErrors.get(TID)).toBe('베팅이 거절되었습니다 (12:00)');
    expect(store.followToast).toBe('수동 베팅 거절 (12:00)');
    expect(platform.timeouts.filter((t) => t.ms === 4000)).toHaveLength(2);
    fireTimeouts(platform);
    expect([store.followToast, store.betErrors.has(TID)]).toEqual(['', false]);
  });
});

describe('judging', () => {
  function judged(bets: [string, bigint][], result: string, plate?: string[][]) {
    const { store } = board();
    const table = store.tables.get(TID)!;
    table.gameResult = result;
    table.beadPlate = plate;
    store.lastBets.set(TID, bets.map(([type, amount]) => ({ type, amount })));
    const summary = getTableBetSummary(store, TID);
    return [summary.net, getTableCardClass(store, TID)];
  }

  it.each([
    [[['banker', 10000n]], 'BANKER', undefined, 19500n, 'bet-hit'],
    [[['banker', 1001n]], 'BANKER', undefined, 1951n, 'bet-hit'],
    [[['player', 10000n]], 'TIE', undefined, 0n, 'bet-miss'],
    [[['tie', 1000n], ['player', 1000n]], 'TIE', undefined, 9000n, 'bet-hit'],
    [[['player', 1000n]], 'BANKER', undefined, -1000n, 'bet-miss'],
    [[['playerPair', 1000n]], 'PLAYER', undefined, -1000n, 'bet-miss'],
    [[['playerPair', 1000n], ['player', 1000n]], 'PLAYER', [['BPN']], 14000n, 'bet-hit'],
    [[['bankerPair', 1000n]], 'PLAYER', [['BPN']], -1000n, 'bet-miss'],
  ] as [[string, bigint][], string, string[][] | undefined, bigint, string][])('case %# on %s', (bets, result, plate, net, cls) => {
    expect(judged(bets, result, plate)).toEqual([net, cls]);
  });

  it('labels single bets', () => {
    const { store } = board();
    const table = store.tables.get(TID)!;
    expect(getSingleBetResult(store, TID, 'player')).toEqual({ text: '', styleClass: '' });
    table.gameResult = 'TIE';
    expect(getSingleBetResult(store, TID, 'tie')).toEqual({ text: '타이', styleClass: 'text-success' });
    expect(getSingleBetResult(store, TID, 'playerPair')).toEqual({ text: '', styleClass: '' });
    table.beadPlate = [['GBN']];
    expect(getSingleBetResult(store, TID, 'bankerPair')).toEqual({ text: '적중', styleClass: 'text-info' });
    expect(getSingleBetResult(store, TID, 'playerPair')).toEqual({ text: '미적중', styleClass: 'text-secondary' });
    table.gameResult = 'PLAYER';
    expect(getSingleBetResult(store, TID, 'player')).toEqual({ text: '적중', styleClass: 'text-info' });
    expect(getSingleBetResult(store, TID, 'banker')).toEqual({ text: '미적중', styleClass: 'text-secondary' });
    expect(getBetTotal(store, TID)).toBe(0n);
  });
});
