import { describe, expect, it } from 'vitest';
import { GameModel, type GameVariant } from './gameModel';

function model(variant: GameVariant) {
  const lines: string[] = [];
  return { m: new GameModel(variant, (line) => lines.push(line)), lines };
}

const game = (over: Record<string, unknown> = {}) => ({
  table_id: 't1',
  game_id: 'g1',
  game_value: '7',
  timer_value: '15',
  betsopen_received: true,
  betsclosingsoon_received: false,
  betsclosed_received: false,
  gameresult_value: null,
  last_seq: 4,
  created_at: '2026-01-01T00:00:00Z',
  updated_at: '2026-01-01T00:00:01Z',
  dealing_started: false,
  player_cards: [],
  banker_cards: [],
  player_total: 0,
  banker_total: 0,
  ...over,
});

const tables = (list: [string, string, boolean][]) => ({
  filter: 'available_tables',
  table_count: list.length,
  tables: list.map(([key, name, active]) => ({ key, name, table_id: key, vt_id: 'vt-' + key, active })),
});

describe('evo handler chain', () => {
  it('replaces the tables from a table list, skipping empty keys, and logs each result', () => {
    const { m, lines } = model('evo');
    expect(m.apply(tables([['a', 'Alpha', true], ['b', 'Beta', false]]))).toBe(true);
    expect(m.apply({ filter: 'available_tables', tables: [{ key: 'c', name: null, active: true }, { name: 'x' }, { key: '' }] })).toBe(true);
    expect([...m.gameTables]).toEqual([['c', 'c']]);
    expect(m.tableInfos.get('c')).toEqual({ key: 'c', name: 'c', vtId: undefined, active: true });
    expect(lines).toEqual([
      '[Evo] OnParseResult: filter=available_tables, tables=0, infos=0, active=0',
      '[Evo] -> availableTables processed: 2 tables, 1 active',
      '[Evo] OnParseResult: filter=available_tables, tables=2, infos=2, active=1',
      '[Evo] -> availableTables processed: 1 tables, 1 active',
    ]);
  });

  it('subscribes unknown ids as new cards and marks known ones', () => {
    const { m, lines } = model('evo');
    m.apply(tables([['a', 'Alpha', false]]));
    m.apply({ filter: 'subscribe_table', table_id: 'z' });
    m.apply({ filter: 'subscribe_table', table_id: 'a' });
    m.apply({ filter: 'unsubscribe_table', table_id: 'a' });
    m.apply({ filter: 'unsubscribe_table', table_id: 'nope' });
    expect([...m.gameTables]).toEqual([['a', 'Alpha'], ['z', 'z']]);
    expect([...m.tableInfos.values()].map((i) => [i.key, i.active])).toEqual([['a', false], ['z', true]]);
    expect(lines.filter((l) => l.includes('->')).slice(1)).toEqual([
      '[Evo] -> subscribeTable processed: 1 active / 2 total',
      '[Evo] -> subscribeTable processed: 2 active / 2 total',
      '[Evo] -> unsubscribeTable processed: 1 active / 2 total',
      '[Evo] -> unsubscribeTable processed: 1 active / 2 total',
    ]);
    // Null filter is shown as "?".
    m.apply({ filter: null });
    expect(lines.at(-1)).toBe('[Evo] OnParseResult: filter=?, tables=2, infos=2, active=1');
  });

  it('keeps game lists, shuffle flags and summaries by table id; statistics by key', () => {
    const { m } = model('evo');
    m.apply(tables([['t1', 'One', true]]));
    m.apply({ filter: 'game_signal', signal_type: 'card', table_id: 't1', table_games: [game(), game({ game_id: 'g2', player_cards: ['♠A', '', '♥10'], player_total: 11 })] });
    expect(m.gameSignalHistory.get('t1')!.map((g) => g.gameId)).toEqual(['g1', 'g2']);
    expect(m.gameSignalHistory.get('t1')![1].playerCards).toEqual(['♠A', '♥10']);
    m.apply({ filter: 'shuffle_signal', table_id: 't1', shuffling: true });
    m.apply({ filter: 'shoe_summary', table_id: 't1', summary: { total_games: 5, tie_counter: 1 } });
    expect(m.shuffleStates.get('t1')).toBe(true);
    expect(m.shoeSummaries.get('t1')).toEqual({ totalGames: 5, playerWinCounter: 0, bankerWinCounter: 0, tieCounter: 1, playerPairCounter: 0, bankerPairCounter: 0 });
    m.apply({ filter: 'statistic', table_id: 't1', data: { big_road: [['PN0', null], 'x'], bead_plate: [], shoe: 'PB', seq: 3 } });
    expect(m.tableInfos.get('t1')!.statistic).toEqual({ bigRoad: [['PN0', ''], []], beadPlate: [], shoe: 'PB', seq: 3 });
    m.apply({ filter: 'game_signal', table_id: 't1', table_games: [] });
    expect(m.gameSignalHistory.get('t1')).toEqual([]);
  });
});

describe('common chain', () => {
  it('declining handlers pass the result on to the balance extraction', () => {
    const { m } = model('evo');
    // statistic for a table not held, game_signal without its array, an unknown filter
    for (const data of [
      { filter: 'statistic', table_id: 'none', data: {}, balance: 10 },
      { filter: 'game_signal', table_id: 't', balance: 20 },
      { filter: 'shoe_summary', table_id: 't', summary: 3, balance: 30 },
      { filter: 'whatever', balance: 40 },
      { balance: 50 },
    ]) {
      expect(m.apply(data)).toBe(true);
    }
    expect([m.initialBalance, m.currentBalance]).toEqual([10, 50]);
    expect(m.apply(undefined)).toBe(true);
    expect(m.apply({ balance: '60' })).toBe(true);
    expect(m.currentBalance).toBe(50);
  });

  it.each([
    ['data a text', 'oops'],
    ['data an array', [1]],
    ['a number where a text is read', { filter: 'subscribe_table', table_id: 5 }],
    ['a text where a flag is read', { filter: 'shuffle_signal', table_id: 't', shuffling: 'yes' }],
    ['a game record of the wrong kind', { filter: 'game_signal', table_id: 't', table_games: [{ betsopen_received: 1 }] }],
    ['a name of the wrong kind', { filter: 'table_name', game: { a: 'A', b: 2 } }],
    ['a counter that is not an integer', { filter: 'shoe_summary', table_id: 't', summary: { total_games: 1.5 } }],
  ])('%s ends that event only, with no render and nothing changed', (_name, data) => {
    const { m } = model('evo');
    m.apply({ filter: 'subscribe_table', table_id: 'a' });
    expect(m.apply(data)).toBe(false);
    expect([...m.gameTables.keys()]).toEqual(['a']);
    expect(m.apply({ filter: 'subscribe_table', table_id: 'b' })).toBe(true);
    expect([...m.gameTables.keys()]).toEqual(['a', 'b']);
  });

  it('walks table names in ascending code-unit order, not JSON.parse order', () => {
    const { m } = model('prog');
    const data = JSON.parse('{"filter":"table_name","table_count":3,"game":{"101":"Hundred","25":"Twenty","a":null}}');
    expect(Object.keys(data.game)).toEqual(['25', '101', 'a']);
    m.apply(data);
    expect([...m.gameTables]).toEqual([['101', 'Hundred'], ['25', 'Twenty'], ['a', 'a']]);
  });

  it('tableconfig replaces the record, dropping its statistic; only prog keeps the table id', () => {
    for (const variant of ['evo', 'prog'] as const) {
      const { m } = model(variant);
      m.apply({ filter: 'table_name', game: { k: 'Name K' } });
      m.apply({ filter: 'multitable', command: 'tableconfig', table_name: 'k', table_id: 'id1', active: true });
      const statisticTarget = variant === 'evo' ? 'k' : 'id1';
      m.apply({ filter: 'statistic', table_id: statisticTarget, data: { shoe: 'P' } });
      expect(m.tableInfos.get('k')!.statistic?.shoe).toBe('P');
      m.apply({ filter: 'multitable', command: 'tableconfig', table_name: 'k', table_id: 'id1' });
      expect(m.tableInfos.get('k')).toEqual({ key: 'k', name: 'Name K', active: false, ...(variant === 'prog' ? { tableId: 'id1' } : {}) });
    }
  });

  it('tablesorder applies its arrays, and on prog follows table_ids when it has neither', () => {
    const { m } = model('prog');
    m.apply({ filter: 'multitable', command: 'tableconfig', table_name: 'a', table_id: '1', active: true });
    m.apply({ filter: 'multitable', command: 'tableconfig', table_name: 'b', table_id: '2', active: false });
    m.apply({ filter: 'subscribe_table', table_id: 'c' }); // not an evo page: falls through
    expect(m.tableInfos.has('c')).toBe(false);
    m.apply({ filter: 'multitable', command: 'tablesorder', activated_tables: ['b', '', 'zz'], deactivated_tables: ['a'], table_ids: [] });
    expect([...m.tableInfos.values()].map((i) => i.active)).toEqual([false, true]);
    m.apply({ filter: 'multitable', command: 'tablesorder', count: 1, table_ids: ['1'] });
    expect([...m.tableInfos.values()].map((i) => i.active)).toEqual([true, false]);

    const evo = model('evo').m;
    evo.apply({ filter: 'subscribe_table', table_id: 'x' });
    expect(evo.apply({ filter: 'multitable', command: 'tablesorder', table_ids: [], balance: 5 })).toBe(true);
    expect(evo.tableInfos.get('x')!.active).toBe(true);
    expect(evo.currentBalance).toBeUndefined(); // consumed, not passed on
  });

  it('prog writes no console lines and finds statistics by table id', () => {
    const { m, lines } = model('prog');
    m.apply({ filter: 'multitable', command: 'tableconfig', table_name: 'n', table_id: '9', active: true });
    m.apply({ filter: 'statistic', table_id: 'n', data: { shoe: 'B' }, balance: 1 });
    expect(m.tableInfos.get('n')!.statistic).toBeUndefined();
    expect(m.currentBalance).toBe(1);
    m.apply({ filter: 'statistic', table_id: '9', data: { shoe: 'B' } });
    expect(m.tableInfos.get('n')!.statistic?.shoe).toBe('B');
    expect(lines).toEqual([]);
  });

  it('removes keys from the table maps only', () => {
    const { m } = model('evo');
    m.apply(tables([['a', 'A', false], ['b', 'B', true]]));
    m.apply({ filter: 'game_signal', table_id: 'a', table_games: [game()] });
    m.removeKeys(['a']);
    expect([...m.gameTables.keys()]).toEqual(['b']);
    expect([...m.tableInfos.keys()]).toEqual(['b']);
    expect(m.gameSignalHistory.has('a')).toBe(true);
  });
});
