import { describe, expect, it } from 'vitest';
import { onTauriMessage } from './dispatch';
import { getRemainingSeconds } from './tableState';
import { fakeStore, messages, settle } from './testing';

const list = (tables: unknown) => JSON.stringify({ stype: 'table_list', tables });

function boardWith(...tids: string[]) {
  const made = fakeStore();
  onTauriMessage(made.store, list(tids.map((tid) => ({ tid, title: `T ${tid}` }))));
  return made;
}

describe('table list', () => {
  it('keeps live state of known tables and takes the new title, in the new order', () => {
    const { store } = boardWith('a', 'b');
    onTauriMessage(store, '{"stype":"shoe","table_id":"a","shoe":"PBP","big_road":[["B--"]],"bead_plate":[["BN0"]]}');
    onTauriMessage(store, '{"stype":"new-game","table_id":"a","game_id":"g1","game_no":12}');
    onTauriMessage(store, '{"stype":"betsclosed","table_id":"a","game_id":"g1"}');
    onTauriMessage(store, '{"stype":"startshuffling","table_id":"a"}');
    onTauriMessage(store, '{"stype":"gameresult","table_id":"a","game_id":"g1","value":"Tie"}');
    onTauriMessage(store, list([{ tid: 'c', title: 'C' }, { tid: 'a', title: 'renamed', tvid: 'v' }]));
    expect([...store.tables.keys()]).toEqual(['c', 'a']);
    expect(store.tables.get('a')).toMatchObject({
      title: 'renamed',
      tvid: 'v',
      shoe: 'PBP',
      bigRoad: [['B--']],
      beadPlate: [['BN0']],
      gameId: 'g1',
      gameNo: '12',
      betsClosed: true,
      isShuffling: true,
      gameResult: 'TIE',
    });
  });

  it('gives a repeated tid one record: the later title at the earlier place, both counted', () => {
    const { store } = fakeStore();
    onTauriMessage(store, list([{ tid: 'x', title: 'first' }, { tid: 'y', title: 'Y' }, { tid: 'x', title: 'second' }]));
    expect([...store.tables.entries()].map(([tid, t]) => `${tid}:${t.title}`)).toEqual(['x:second', 'y:Y']);
    expect(messages(store)).toEqual(['[table_list] 3개 테이블 수신']);
  });

  it.each([
    ['an empty list', '{"stype":"table_list","tables":[]}', 0, ['[table_list] 0개 테이블 수신']],
    ['no tables member', '{"stype":"table_list"}', 0, ['[table_list] 0개 테이블 수신']],
    ['tables null', '{"stype":"table_list","tables":null}', 1, []],
    ['tables not a list', '{"stype":"table_list","tables":{}}', 1, ['[ERROR] invalid type: map, expected a sequence']],
    ['a null tid', '{"stype":"table_list","tables":[{"tid":"n","title":"N"},{"tid":null}]}', 1, ['[ERROR] invalid type: null, expected a string for `tid`']],
    ['a title of the wrong type', '{"stype":"table_list","tables":[{"tid":"n","title":true}]}', 1, ['[ERROR] invalid type: boolean `true`, expected a string']],
    ['numbers as text', '{"stype":"table_list","tables":[{"tid":7,"title":1.50}]}', 1, ['[table_list] 1개 테이블 수신']],
  ])('%s', (_, frame, size, logged) => {
    const { store } = boardWith('old');
    store.log.lines.length = 0;
    onTauriMessage(store, frame);
    expect(store.tables.size).toBe(size);
    expect(messages(store)).toEqual(logged);
  });

  it('reads a number where text is expected as its own decimal text', () => {
    const { store } = fakeStore();
    onTauriMessage(store, '{"stype":"table_list","tables":[{"tid":7,"title":1.50}]}');
    expect(store.tables.get('7')?.title).toBe('1.50');
  });
});

describe('frames of one table', () => {
  it('drops a shoe for an unknown table and starts no pattern update', async () => {
    const { store, platform } = boardWith('a');
    onTauriMessage(store, '{"stype":"shoe","table_id":"zz","shoe":"PPPPPPPP"}');
    await settle();
    expect(platform.calls.filter((c) => c.command === 'evaluate_results')).toEqual([]);
    onTauriMessage(store, list([{ tid: 'zz', title: 'Z' }]));
    expect(store.tables.get('zz')?.shoe).toBe('');
  });

  it('a shoe without a road makes that road absent', () => {
    const { store } = boardWith('a');
    onTauriMessage(store, '{"stype":"shoe","table_id":"a","shoe":"P","big_road":[["B--"]]}');
    onTauriMessage(store, '{"stype":"shoe","table_id":"a","shoe":"PB"}');
    expect(store.tables.get('a')?.bigRoad).toBeUndefined();
    expect(store.tables.get('a')?.shoe).toBe('PB');
  });

  it('bet status sets exactly one flag; betsclosed clears the countdown and bet maps', () => {
    const { store } = boardWith('a');
    store.betAmounts.set('a', new Map([['banker', 1000n]]));
    store.betClickHistory.set('a', ['banker']);
    store.betErrors.set('a', 'x');
    store.lastBets.set('a', [{ type: 'banker', amount: 1000n }]);
    onTauriMessage(store, '{"stype":"timer","table_id":"a","value":"15"}');
    onTauriMessage(store, '{"stype":"betsclosingsoon","table_id":"a"}');
    expect(store.tables.get('a')).toMatchObject({ betsOpen: false, betsClosingSoon: true, betsClosed: false });
    expect(store.timerTargets.has('a')).toBe(true);
    onTauriMessage(store, '{"stype":"betsclosed","table_id":"a"}');
    expect(store.tables.get('a')).toMatchObject({ betsOpen: false, betsClosingSoon: false, betsClosed: true });
    expect(store.timerTargets.has('a')).toBe(false);
    expect([store.betAmounts.has('a'), store.betClickHistory.has('a'), store.betErrors.has('a')]).toEqual([false, false, false]);
    expect(store.lastBets.has('a')).toBe(true);
    onTauriMessage(store, '{"stype":"new-game","table_id":"a","game_id":"g2","game_no":"3"}');
    expect(store.lastBets.has('a')).toBe(false);
    expect(store.tables.get('a')?.betsClosed).toBe(true);
  });

  it.each([
    ['"Tie"', 'TIE'],
    ['"player"', 'PLAYER'],
    ['null', ''],
  ])('game result %s is stored as %s', (value, stored) => {
    const { store } = boardWith('a');
    onTauriMessage(store, `{"stype":"gameresult","table_id":"a","value":${value}}`);
    expect(store.tables.get('a')?.gameResult).toBe(stored);
  });
});

describe('timer', () => {
  it.each([
    ['15', 15],
    [' 15 ', 15],
    ['+15', 15],
    ['\t15\n', 15],
    ['2147483647', 2147483647],
  ])('%j sets a countdown that reads %i at once', (value, seconds) => {
    const { store } = fakeStore();
    onTauriMessage(store, JSON.stringify({ stype: 'timer', table_id: 'unlisted', value }));
    expect(getRemainingSeconds(store, 'unlisted')).toBe(seconds);
  });

  it.each(['0', '-3', 'abc', '14.5', '', '1 5', '2147483648'])('%j removes the countdown', (value) => {
    const { store } = fakeStore();
    onTauriMessage(store, '{"stype":"timer","table_id":"a","value":"9"}');
    onTauriMessage(store, JSON.stringify({ stype: 'timer', table_id: 'a', value }));
    expect(store.timerTargets.has('a')).toBe(false);
  });

  it('counts down by whole seconds rounded up, with one tick started at once and never twice', () => {
    const { store, platform } = fakeStore();
    let renders = 0;
    store.onRender(() => renders++);
    onTauriMessage(store, '{"stype":"timer","table_id":"a","value":15}');
    expect(platform.intervals.size).toBe(1);
    expect(renders).toBe(2); // the first tick at once, then the frame's own
    platform.time += 14_001;
    expect(getRemainingSeconds(store, 'a')).toBe(1);
    platform.time += 1_000;
    expect(getRemainingSeconds(store, 'a')).toBe(0);
    onTauriMessage(store, '{"stype":"timer","table_id":"b","value":"5"}');
    expect(platform.intervals.size).toBe(1);
    [...platform.intervals.values()][0]();
    expect(renders).toBe(4);
    onTauriMessage(store, '{"stype":"timer","table_id":"a","value":null}');
    expect(store.timerTargets.has('a')).toBe(false);
  });
});

describe('balance and strategy', () => {
  it('keeps exact decimals and the profit since the first balance', () => {
    const { store } = fakeStore();
    expect(store.profitLoss.toString()).toBe('0');
    onTauriMessage(store, '{"stype":"balance","balance":1000000}');
    onTauriMessage(store, '{"stype":"balance","balance":1050000}');
    expect(store.profitLoss.toString()).toBe('50000');
    onTauriMessage(store, '{"stype":"balance","balance":0.3}');
    expect(store.initialBalance?.toString()).toBe('1000000');
    expect(store.currentBalance.minus(store.initialBalance!).toString()).toBe('-999999.7');
    onTauriMessage(store, '{"stype":"balance","balance":12345678901234567890.12}');
    expect(store.currentBalance.toString()).toBe('12345678901234567890.12');
    onTauriMessage(store, '{"stype":"balance"}');
    expect(store.currentBalance.toString()).toBe('0');
  });

  it.each([
    ['{"stype":"strategy_info","user_id":"u1","strategy":"evo","tags":{"master":true}}', true, true, 'user=u1, strategy=evo, individualBet=True, master=True'],
    ['{"stype":"strategy_info","user_id":"u1","strategy":"EVO"}', false, false, 'user=u1, strategy=EVO, individualBet=False, master=False'],
    ['{"stype":"strategy_info","strategy":"prog","tags":{}}', false, false, 'user=, strategy=prog, individualBet=False, master=False'],
  ])('strategy info %s', (frame, individual, master, line) => {
    const { store } = fakeStore();
    onTauriMessage(store, frame);
    expect([store.useIndividualBet, store.isMaster]).toEqual([individual, master]);
    expect(messages(store)).toEqual([`[strategy_info] ${line}`]);
  });

  it('a tags member of the wrong shape fails after the identity was stored', () => {
    const { store } = fakeStore();
    store.isMaster = true;
    onTauriMessage(store, '{"stype":"strategy_info","user_id":"u2","strategy":"evo","tags":{"master":"yes"}}');
    expect([store.userId, store.useIndividualBet, store.isMaster]).toEqual(['u2', true, true]);
    expect(messages(store)).toEqual(['[ERROR] invalid type for `master`, expected a boolean']);
  });
});
