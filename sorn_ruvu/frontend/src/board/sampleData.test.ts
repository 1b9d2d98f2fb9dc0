import { describe, expect, it } from 'vitest';
import { calculate } from './calculator';
import { newTable } from './models';
import { isPatternPick } from './patternPicks';
import { GenerateBigRoad } from './roads';
import { LoadSampleData, SAMPLE_TABLES } from './sampleData';
import { fakeStore, messages, Rejection, type Answer } from './testing';

const stepRows = (tid: string) =>
  JSON.stringify(
    (tid === 's01' ? ['P01', 'P03'] : ['P02']).map((code) => ({
      patt_code: code,
      d_step: 2,
      pending_bet: 'O',
      is_pick: true,
      pick_display_step: 3,
      last_result: null,
    })),
  );

const ENGINE: Record<string, Answer> = {
  set_patterns: '{"count":10}',
  set_pattern_step: 'null',
  get_pattern_results: (args: Record<string, unknown>) => stepRows(String(args.tid)),
};

describe('LoadSampleData', () => {
  it('loads the tables, patterns, steps, statistics, countdown and finished games in order', async () => {
    const { store, platform } = fakeStore(ENGINE);
    store.serverPatterns = [{ pattCode: 'old', pattName: 'old', pattern: 'O-X', pickLevel: 1, betRow: 0 }];
    store.selectedPatterns.set('old', true);
    await LoadSampleData(store);

    expect(platform.calls.map((call) => [call.command, call.args])).toEqual([
      ['set_patterns', { patternsJson: expect.stringContaining('"patt_code":"P01"') }],
      ['set_pattern_step', { tid: 's01', pattCode: 'P01', dStep: 2 }],
      ['set_pattern_step', { tid: 's01', pattCode: 'P03', dStep: 2 }],
      ['set_pattern_step', { tid: 's05', pattCode: 'P02', dStep: 1 }],
      ['get_pattern_results', { tid: 's01' }],
      ['get_pattern_results', { tid: 's05' }],
    ]);
    expect(JSON.parse(String(platform.calls[0].args.patternsJson))[0]).toEqual({
      patt_code: 'P01',
      patt_name: '패턴1',
      pattern: 'O-O:X-X\nOO-O:XX-X\nOX-O:XO-X',
      pick_level: 2,
      bet_row: 0,
    });
    expect(messages(store)).toEqual([
      '[sample] 샘플 데이터 12개 테이블 로드 완료',
      '[pattern] 엔진에 패턴 전달 완료',
      '[sample] 샘플 패턴 10개 + 패턴 픽 2개 방 로드 완료',
    ]);

    expect(store.statusMessage).toBe('샘플 데이터 (오프라인)');
    expect([store.initialBalance?.toString(), store.currentBalance.toString(), store.profitLoss.toString()]).toEqual(['1000000', '1050000', '50000']);
    expect([...store.tables.keys()]).toEqual(SAMPLE_TABLES.map((t) => t.tid));
    const last = store.tables.get('s12')!;
    expect([last.tvid, last.gameId, last.gameNo, last.betsOpen, last.gameResult]).toEqual(['video_012', 'game_120001', '39', true, '']);
    expect(last.bigRoad).toEqual(GenerateBigRoad(last.shoe));
    expect(store.tables.get('s01')!.gameId).toBe('game_10001');

    // The 65-result shoe: 11 bead columns, the last holding 5 results, its fifth a player pair now.
    const s01 = store.tables.get('s01')!;
    expect(s01.beadPlate).toHaveLength(11);
    expect(s01.beadPlate!.at(-1)).toEqual(['RN0', 'RN0', 'RN0', 'BN0', 'BP0', '---']);
    expect(s01.beadPlate![0]).toEqual(['BN0', 'BN0', 'RN0', 'BN0', 'BN0', 'RN0']);
    expect(s01.bigRoad!.flat().some((cell) => cell.startsWith('G'))).toBe(false);
    expect([s01.gameResult, s01.betsOpen, s01.shoe.length]).toEqual(['PLAYER', false, 65]);
    expect(store.lastBets.get('s01')).toEqual([
      { type: 'player', amount: 5000n },
      { type: 'playerPair', amount: 1000n },
    ]);
    const s02 = store.tables.get('s02')!;
    expect([s02.gameResult, s02.betsOpen]).toEqual(['BANKER', false]);
    expect(store.lastBets.get('s02')).toEqual([{ type: 'player', amount: 3000n }]);

    expect(store.serverPatterns.map((p) => p.pattCode)).toEqual(['P01', 'P02', 'P03', 'P04', 'P05', 'P06', 'P07', 'P08', 'P09', 'P10']);
    expect(store.isPatternLoaded).toBe(true);
    expect([...store.selectedPatterns.keys()]).toEqual(store.serverPatterns.map((p) => p.pattCode));
    expect([...store.patternSteps.get('s01')!.keys()]).toEqual(['P01', 'P03']);
    expect(SAMPLE_TABLES.filter((t) => isPatternPick(store, t.tid)).map((t) => t.tid)).toEqual(['s01', 's05']);
    expect(store.patternResults.get('s07')).toEqual(calculate(store.tables.get('s07')!.shoe));
    expect(store.patternStatsList[0]).toEqual({ pattCode: 'P01', pattName: '패턴1', pickCount: 12, winCount: 9, loseCount: 3 });
    expect(store.patternStatsList.at(-1)).toEqual({ pattCode: 'P10', pattName: '패턴10', pickCount: 8, winCount: 5, loseCount: 3 });

    expect(store.timerTargets.get('s01')).toBe(platform.time + 30_000);
    expect(store.tickTimer).not.toBeUndefined();
  });

  it('ends the engine block silently at its first failure and loads the rest', async () => {
    const { store, platform } = fakeStore({ ...ENGINE, set_pattern_step: new Rejection('engine down') });
    await LoadSampleData(store);
    expect(platform.calls.map((call) => call.command)).toEqual(['set_patterns', 'set_pattern_step']);
    expect(store.patternSteps.size).toBe(0);
    expect(isPatternPick(store, 's01') || isPatternPick(store, 's05')).toBe(false);
    expect(store.tables.size).toBe(12);
    expect(store.patternStatsList).toHaveLength(10);
    expect(store.patternResults.size).toBe(12);
    expect(store.tables.get('s01')!.gameResult).toBe('PLAYER');
    expect(messages(store).at(-1)).toBe('[sample] 샘플 패턴 10개 + 패턴 픽 2개 방 로드 완료');
  });

  it('leaves a table whose results read as null without steps', async () => {
    const { store } = fakeStore({ ...ENGINE, get_pattern_results: (args: Record<string, unknown>) => (args.tid === 's01' ? 'null' : stepRows('s05')) });
    await LoadSampleData(store);
    expect([...store.patternSteps.keys()]).toEqual(['s05']);
  });

  it('keeps, counts and calculates tables already on the board', async () => {
    const { store } = fakeStore(ENGINE);
    const live = newTable('live1', 'Live');
    live.shoe = 'PPBPB';
    store.tables.set('live1', live);
    const stale = newTable('s03', 'stale');
    store.tables.set('s03', stale);
    await LoadSampleData(store);
    expect(store.tables.get('live1')).toBe(live);
    expect(store.tables.get('s03')!.title).toBe('스피드 바카라 B');
    expect(messages(store)[0]).toBe('[sample] 샘플 데이터 13개 테이블 로드 완료');
    expect(store.patternResults.get('live1')).toEqual(calculate('PPBPB'));
  });
});
