import { describe, expect, it, vi } from 'vitest';
import { cardParts, resultClass, roadHash, signalClass, timerClass } from './classes';
import { Countdowns, positiveSeconds } from './countdown';
import { formatBalance, formatWhole, profitView } from './format';
import type { GameSignalState } from './models';
import { RenderThrottle } from './renderThrottle';

describe('balance forms', () => {
  it.each([
    [0, '0'],
    [999, '999'],
    [1000, '1,000'],
    [1234567.5, '1,234,568'],
    [-2.5, '-3'],
    [-1234.4, '-1,234'],
    [0.4, '0'],
  ])('%d -> %s', (value, text) => expect(formatWhole(value)).toBe(text));

  it('shows "--" for missing balances and the sign rule for profit', () => {
    expect(formatBalance(undefined)).toBe('--');
    expect(profitView(undefined, 5)).toBeUndefined();
    expect(profitView(1000, 1000)).toEqual({ text: '+0', className: 'text-lg font-bold text-green-300' });
    expect(profitView(10000, 8500)).toEqual({ text: '-1,500', className: 'text-lg font-bold text-red-300' });
  });
});

function g(over: Partial<GameSignalState>): GameSignalState {
  return {
    tableId: 't', gameId: 'g', betsOpenReceived: false, betsClosingSoonReceived: false, betsClosedReceived: false,
    lastSeq: 0, createdAt: '', updatedAt: '', dealingStarted: false, playerCards: [], bankerCards: [], playerTotal: 0, bankerTotal: 0,
    ...over,
  };
}

describe('countdown', () => {
  it('counts down, ignores a repeated value, restarts on a new one, stops when bets close', () => {
    const c = new Countdowns();
    c.update(new Map([['t', [g({ timerValue: '15' })]]]));
    expect(c.counting('t_g')).toBe(15);
    c.tick();
    c.tick();
    c.update(new Map([['t', [g({ timerValue: '15' })]]]));
    expect(c.counting('t_g')).toBe(13);
    c.update(new Map([['t', [g({ timerValue: '10' })]]]));
    expect(c.counting('t_g')).toBe(10);
    c.update(new Map([['t', [g({ timerValue: '10', betsClosedReceived: true })]]]));
    expect(c.counting('t_g')).toBeUndefined();
    expect(c.tick()).toBe(false);
  });

  it('ends at 0 and reports a change only when something counted', () => {
    const c = new Countdowns();
    c.update(new Map([['t', [g({ timerValue: '2' })]]]));
    expect([c.tick(), c.tick(), c.tick()]).toEqual([true, true, false]);
    expect(c.remaining.size).toBe(0);
  });

  it.each([
    ['15', 15], ['0', undefined], ['-3', undefined], ['abc', undefined], ['1.5', undefined], ['', undefined],
    ['2147483647', 2147483647], ['2147483648', undefined], [' 7 ', 7],
  ])('timer text %j -> %s', (text, n) => expect(positiveSeconds(text)).toBe(n));

  it('keys countdowns by table and game', () => {
    const c = new Countdowns();
    c.update(new Map([['t', [g({ gameId: 'a', timerValue: '5' }), g({ gameId: 'b', timerValue: '9' })]], ['u', []]]));
    expect([...c.remaining]).toEqual([['t_b', 9]]);
  });
});

describe('class and card rules', () => {
  it('picks signal, timer and result classes', () => {
    expect(signalClass(true)).toBe('bg-green-100 dark:bg-green-900/30 text-green-800 dark:text-green-300');
    expect(timerClass(false, false)).toBe(signalClass(false));
    expect(timerClass(true, false)).toContain('ring-2 ring-yellow-400');
    expect(resultClass('Banker')).toBe('bg-red-100! dark:bg-red-900/30! text-red-800! dark:text-red-300!');
    expect(resultClass('PLAYER')).toContain('bg-blue-100!');
    expect(resultClass('tie')).toContain('bg-green-100!');
    expect(resultClass('other')).toBe('');
    expect(resultClass(undefined)).toBe('');
  });

  it.each([
    ['♥10', '♥', 'text-red-600 dark:text-red-400', '10'],
    ['♦K', '♦', 'text-red-600 dark:text-red-400', 'K'],
    ['♠A', '♠', 'text-gray-900 dark:text-gray-100', 'A'],
    ['♣2', '♣', 'text-gray-900 dark:text-gray-100', '2'],
    ['♡3', '♡', 'text-gray-800 dark:text-gray-200', '3'],
    ['?Q', '?', 'text-gray-800 dark:text-gray-200', 'Q'],
  ])('card %s', (card, suit, suitClass, rank) => {
    expect(cardParts(card)).toEqual({ suit, suitClass, rank, rankClass: 'text-gray-800 dark:text-gray-200' });
  });

  it('shows short card texts unchanged', () => {
    expect(cardParts('')).toBeUndefined();
    expect(cardParts('♠')).toBeUndefined();
  });

  it('hashes roads column by column', () => {
    expect(roadHash(undefined)).toBe('');
    expect(roadHash([])).toBe('');
    expect(roadHash([['PN0', 'BN1'], [], ['---']])).toBe('PN0,BN1||---');
  });
});

describe('render throttle', () => {
  it('fifty events within 100 ms give two renders', () => {
    vi.useFakeTimers();
    try {
      const render = vi.fn();
      const t = new RenderThrottle(render, {
        now: () => Date.now(),
        setTimeout: (run, ms) => setTimeout(run, ms),
        clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
      });
      for (let i = 0; i < 50; i++) {
        t.request();
        vi.advanceTimersByTime(1);
      }
      expect(render).toHaveBeenCalledTimes(1);
      vi.advanceTimersByTime(200);
      expect(render).toHaveBeenCalledTimes(2);
      t.request(); // a new window renders at once
      expect(render).toHaveBeenCalledTimes(3);
    } finally {
      vi.useRealTimers();
    }
  });
});
