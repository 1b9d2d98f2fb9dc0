import { describe, expect, it } from 'vitest';
import { calculate } from './calculator';
import { onTauriMessage } from './dispatch';
import {
  buildPickBets,
  getAggregateStepStats,
  getPickedPatterns,
  isPatternPick,
  loadServerPatterns,
  selectAllPatterns,
  togglePattern,
} from './patternPicks';
import { readStepResults } from './replies';
import { fakeStore, messages, Rejection, settle, type Answer } from './testing';

const SERVICE = '{"url":"https://p.example/api/r/sorn/patt/search","user":"me","has_password":true,"session_only":false}';
const pattern = (code: string) => ({ patt_code: code, patt_name: `name ${code}`, pattern: 'O-X', pick_level: 1, bet_row: 0 });
const row = (code: string, isPick: boolean, pending: string | null = null) => ({
  patt_code: code,
  d_step: isPick ? 1 : 0,
  pending_bet: pending,
  is_pick: isPick,
  pick_display_step: isPick ? 1 : 0,
  last_result: null,
});

function board(answers: Record<string, Answer> = {}) {
  const made = fakeStore({
    get_pattern_service: SERVICE,
    set_patterns: '{"count":2}',
    get_pattern_stats: '[]',
    get_step_stats: '[]',
    get_chunk_candidates: '[]',
    ...answers,
  });
  onTauriMessage(made.store, '{"stype":"table_list","tables":[{"tid":"t1","title":"A"}]}');
  made.store.log.lines.length = 0;
  return made;
}

describe('loading the patterns', () => {
  it('logs the count field, selects new codes, keeps old choices and hands every pattern to the engine', async () => {
    const { store, platform } = board({ fetch_patterns: JSON.stringify({ count: 12, patterns: [pattern('a'), pattern('b')] }) });
    store.selectedPatterns.set('b', false);
    await loadServerPatterns(store);
    expect(platform.calls.map((c) => c.command)).toEqual(['get_pattern_service', 'fetch_patterns', 'set_patterns']);
    expect(platform.calls[1].args).toEqual({ url: 'https://p.example/api/r/sorn/patt/search', user: 'me' });
    expect(platform.calls[2].args.patternsJson).toBe(
      '[{"patt_code":"a","patt_name":"name a","pattern":"O-X","pick_level":1,"bet_row":0},{"patt_code":"b","patt_name":"name b","pattern":"O-X","pick_level":1,"bet_row":0}]',
    );
    expect([...store.selectedPatterns]).toEqual([['b', false], ['a', true]]);
    expect(store.isPatternLoaded).toBe(true);
    expect(messages(store)).toEqual(['[pattern] 서버 패턴 12개 로드 완료', '[pattern] 엔진에 패턴 전달 완료']);
  });

  it.each([
    ['no URL', { get_pattern_service: '{"url":"","user":"","has_password":false,"session_only":true}' }, ['[pattern] 서버 패턴 조회 실패: the pattern service is not set'], ['get_pattern_service']],
    ['an empty list', { fetch_patterns: '{"count":0,"patterns":[]}' }, ['[pattern] 서버 패턴 데이터 없음'], ['get_pattern_service', 'fetch_patterns']],
    ['a null reply', { fetch_patterns: 'null' }, ['[pattern] 서버 패턴 데이터 없음'], ['get_pattern_service', 'fetch_patterns']],
    ['a refused fetch', { fetch_patterns: new Rejection('HTTP 401 Unauthorized') }, ['[pattern] 서버 패턴 조회 실패: HTTP 401 Unauthorized'], ['get_pattern_service', 'fetch_patterns']],
    [
      'a refused hand-over',
      { fetch_patterns: JSON.stringify({ count: 1, patterns: [pattern('a')] }), set_patterns: new Rejection('Parse error: x') },
      ['[pattern] 서버 패턴 1개 로드 완료', '[pattern] 엔진 패턴 전달 실패: Parse error: x'],
      ['get_pattern_service', 'fetch_patterns', 'set_patterns'],
    ],
  ])('%s', async (_, answers, logged, commands) => {
    const { store, platform } = board(answers);
    let renders = 0;
    store.onRender(() => renders++);
    await loadServerPatterns(store);
    expect(messages(store)).toEqual(logged);
    expect(platform.calls.map((c) => c.command)).toEqual(commands);
    expect(renders).toBe(1);
  });
});

describe('picks of a table', () => {
  const shoe = 'PBPPBBPBBP';

  it('builds pick bets from the previous calculation, every code an own member', () => {
    const { store } = board();
    const table = store.tables.get('t1')!;
    store.patternSteps.set(
      't1',
      new Map([
        ['__proto__', { ...toRow(row('__proto__', false, 'O')) }],
        ['rev', toRow(row('rev', false, 'X'))],
        ['none', toRow(row('none', false, null))],
      ]),
    );
    table.shoe = shoe;
    store.patternResults.set('t1', calculate(shoe.slice(0, -1)));
    const bets = buildPickBets(store, 't1');
    expect(Object.keys(bets)).toEqual(['__proto__', 'rev']);
    expect(JSON.stringify(bets)).toBe('{"__proto__":"B","rev":"P"}');
    expect(buildPickBets(store, 'unknown')).toEqual({});
  });

  it('sends an empty row and no bets for a short shoe, and sounds the alarm once per entry into pick phase', async () => {
    let reply = [row('a', true, 'O'), row('b', false)];
    const { store, platform } = board({ evaluate_results: () => JSON.stringify(reply) });
    store.selectedPatterns.set('a', true);
    onTauriMessage(store, '{"stype":"shoe","table_id":"t1","shoe":"PBP"}');
    await settle();
    const first = platform.calls.find((c) => c.command === 'evaluate_results')!;
    expect(first.args).toEqual({ tid: 't1', shoe: 'PBP', next1Ox: '', pickBets: {} });
    expect(platform.alarms).toBe(1);
    expect(isPatternPick(store, 't1')).toBe(true);
    expect(platform.calls.slice(-3).map((c) => c.command)).toEqual(['get_pattern_stats', 'get_step_stats', 'get_chunk_candidates']);

    onTauriMessage(store, '{"stype":"shoe","table_id":"t1","shoe":"PBPB"}');
    await settle();
    expect(platform.alarms).toBe(1);
    reply = [row('a', false), row('b', true)]; // b is not selected
    onTauriMessage(store, '{"stype":"shoe","table_id":"t1","shoe":"PBPBB"}');
    await settle();
    expect(isPatternPick(store, 't1')).toBe(false);
    reply = [row('a', true, 'X')];
    onTauriMessage(store, '{"stype":"shoe","table_id":"t1","shoe":"PBPBBP"}');
    await settle();
    expect(platform.alarms).toBe(2);
  });

  it('with the alarm off a table still enters the pick set; a failing alarm skips nothing', async () => {
    const { store, platform } = board({ evaluate_results: JSON.stringify([row('a', true, 'O')]), get_pattern_stats: JSON.stringify([{ patt_code: 'a', patt_name: 'A', pick_count: 1, win_count: 0, lose_count: 0 }]) });
    store.selectedPatterns.set('a', true);
    store.enablePickAlarm = false;
    onTauriMessage(store, '{"stype":"shoe","table_id":"t1","shoe":"P"}');
    await settle();
    expect([platform.alarms, store.prevPickTids.has('t1')]).toEqual([0, true]);

    store.prevPickTids.clear();
    store.enablePickAlarm = true;
    platform.alarmFails = true;
    store.patternSteps.clear();
    store.patternStatsList = [];
    onTauriMessage(store, '{"stype":"shoe","table_id":"t1","shoe":"PB"}');
    await settle();
    expect(platform.alarms).toBe(1);
    expect(store.prevPickTids.has('t1')).toBe(true);
    expect(store.patternSteps.get('t1')?.get('a')?.isPick).toBe(true);
    expect(store.patternStatsList).toHaveLength(1);
  });

  it('bets-open stores the engine rows; an empty or failed reply keeps the earlier ones', async () => {
    const { store, platform } = board({ match_patterns: JSON.stringify([row('a', false, 'O')]) });
    store.tables.get('t1')!.shoe = 'PBPPBTBPBBP';
    onTauriMessage(store, '{"stype":"betsopen","table_id":"t1"}');
    await settle();
    expect(platform.calls.at(-1)).toEqual({ command: 'match_patterns', args: { tid: 't1', next1Ox: 'XOXX' } });
    expect(store.patternSteps.get('t1')?.get('a')?.pendingBet).toBe('O');
    platform.answers.set('match_patterns', '[]');
    onTauriMessage(store, '{"stype":"betsopen","table_id":"t1"}');
    platform.answers.set('match_patterns', new Rejection('boom'));
    onTauriMessage(store, '{"stype":"betsopen","table_id":"t1"}');
    await settle();
    expect(store.patternSteps.get('t1')?.get('a')?.pendingBet).toBe('O');
  });

  it('a repeated pattern code reports one pattern and selection filters', () => {
    const { store } = board();
    store.serverPatterns = [
      { pattCode: 'a', pattName: 'first', pattern: '', pickLevel: 1, betRow: 0 },
      { pattCode: 'a', pattName: 'second', pattern: '', pickLevel: 1, betRow: 0 },
    ];
    store.patternSteps.set('t1', new Map([['a', toRow(row('a', true, 'X'))]]));
    expect(getPickedPatterns(store, 't1')).toEqual([]);
    togglePattern(store, 'a');
    expect(getPickedPatterns(store, 't1').map((p) => [p.item.pattName, p.pendingBet])).toEqual([['first', 'X']]);
    selectAllPatterns(store, false);
    expect(isPatternPick(store, 't1')).toBe(false);
    togglePattern(store, 'never-loaded');
    expect(store.selectedPatterns.get('never-loaded')).toBe(true);
  });

  it('sums the step statistics of selected patterns only', () => {
    const { store } = board();
    const entry = (w: number, d: number, l: number) => ({ winCount: w, drawCount: d, loseCount: l });
    store.stepStatsList = [
      { pattCode: 'a', pattName: 'A', maxSteps: 2, steps: new Map([['0', entry(1, 2, 3)], ['1', entry(1, 0, 0)]]) },
      { pattCode: 'b', pattName: 'B', maxSteps: 2, steps: new Map([['0', entry(10, 10, 10)]]) },
      { pattCode: 'c', pattName: 'C', maxSteps: 1, steps: new Map([['0', entry(4, 0, 1)]]) },
    ];
    store.selectedPatterns = new Map([['a', true], ['b', false], ['c', true]]);
    expect(getAggregateStepStats(store, 0)).toEqual(entry(5, 2, 4));
    expect(getAggregateStepStats(store, 7)).toEqual(entry(0, 0, 0));
  });
});

function toRow(raw: ReturnType<typeof row>) {
  return readStepResults(JSON.stringify([raw]))[0];
}
