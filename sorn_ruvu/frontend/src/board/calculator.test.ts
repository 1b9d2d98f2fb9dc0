import { describe, expect, it } from 'vitest';
import { calculate, checkTiePair, flip, getNormalSummary, getReverseSummary, oxRow, roundedRate, type PatternResult } from './calculator';

const shown = (list: PatternResult[]) => list.map((e) => `${e.pb ?? '-'}/${e.ox ?? '-'}`).join(' ');

describe('pattern calculator', () => {
  it('works the example shoe', () => {
    const p = calculate('PBPPBTBPBBP');
    expect(shown(p.next1)).toBe('B/X B/O P/X B/X B/- B/- B/-');
    expect(shown(p.next2)).toBe('P/O P/X B/O P/O P/- P/- P/-');
    expect(getNormalSummary(p, 10)).toEqual({ pick: 'B', rate: 25 });
    expect(getReverseSummary(p, 10)).toEqual({ pick: 'P', rate: 75 });
    expect(oxRow(p)).toBe('XOXX');
    expect(calculate('PBPPBBPBBP')).toEqual(p);
  });

  it('gives nothing below 7 kept results', () => {
    for (const shoe of ['', 'PBPBPB', 'PBTTPBPTB', 'PBxPBP?']) {
      const p = calculate(shoe);
      expect(p).toEqual({ next1: [], next2: [] });
      expect(getNormalSummary(p, 6)).toEqual({ pick: undefined, rate: 0 });
      expect(checkTiePair(p)).toBe(false);
      expect(oxRow(p)).toBe('');
    }
  });

  it('marks only the judged positions', () => {
    const seven = calculate('PBPPBBP');
    expect(seven.next1).toHaveLength(4);
    expect(seven.next1.map((e) => e.ox !== undefined)).toEqual([true, false, false, false]);
    expect(seven.next1[1].pb).toBeDefined();
    const nine = calculate('PBPPBBPBB');
    expect(nine.next1[3].pb).toBeDefined(); // source 6
    expect([nine.next1[4].pb, nine.next1[5].pb]).toEqual([undefined, undefined]); // sources 7, 8 need key 1
  });

  it('alternating results hit every time and pass the tie-pair test', () => {
    const p = calculate('PB'.repeat(7));
    expect(p.next1.every((e) => e.ox === undefined || e.ox === 'O')).toBe(true);
    expect(getNormalSummary(p, 14).rate).toBe(100);
    expect(checkTiePair(p)).toBe(true);
  });

  it('checks the last complete column against the one before', () => {
    expect(checkTiePair(calculate('PBBPPBPBBPPB'))).toBe(true);
    const mark = (ox: 'O' | 'X'): PatternResult => ({ pb: 'P', ox });
    expect(checkTiePair({ next1: [mark('O'), mark('O'), mark('O'), mark('O'), mark('O')], next2: [] })).toBe(false);
    const six = [mark('O'), mark('X'), mark('O'), mark('O'), mark('X'), mark('O')];
    expect(checkTiePair({ next1: six, next2: [] })).toBe(true);
    expect(checkTiePair({ next1: [...six.slice(0, 5), mark('X')], next2: [] })).toBe(false);
    expect(checkTiePair(undefined)).toBe(false);
  });

  it('rounds rates half to even', () => {
    expect([roundedRate(1, 8), roundedRate(3, 8), roundedRate(7, 8), roundedRate(1, 3), roundedRate(0, 0)]).toEqual([12, 38, 88, 33, 0]);
    const oneHit: PatternResult[] = [{ pb: 'P', ox: 'O' }, ...Array.from({ length: 7 }, (): PatternResult => ({ pb: 'P', ox: 'X' }))];
    const reverse = oneHit.map((e): PatternResult => ({ pb: 'B', ox: e.ox === 'O' ? 'X' : 'O' }));
    expect(getNormalSummary({ next1: oneHit, next2: reverse }, 0).rate).toBe(12);
    expect(getReverseSummary({ next1: oneHit, next2: reverse }, 0).rate).toBe(88);
  });

  it('flips P to B and anything else to P', () => {
    expect([flip('P'), flip('B'), flip('T')]).toEqual(['B', 'P', 'P']);
  });
});
