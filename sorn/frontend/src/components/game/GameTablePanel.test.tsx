import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { GameSignalState, ShoeSummary, TableInfo } from '../../game/models';
import { shoeCanvas } from '../../game/shoeCanvas';
import { GameTablePanel, type GameTablePanelProps } from './GameTablePanel';

const game = (over: Partial<GameSignalState> = {}): GameSignalState => ({
  tableId: 't1', gameId: 'g1', gameValue: '7', betsOpenReceived: false, betsClosingSoonReceived: false, betsClosedReceived: false,
  lastSeq: 0, createdAt: '', updatedAt: '', dealingStarted: false, playerCards: [], bankerCards: [], playerTotal: 0, bankerTotal: 0,
  ...over,
});

let root: HTMLElement;
const draws = { bigRoad: vi.fn(), beadPlate: vi.fn(), shoe: vi.fn() };

beforeEach(() => {
  vi.useFakeTimers();
  root = document.createElement('div');
  document.body.append(root);
  window.ShoeCanvas = {
    ...shoeCanvas,
    drawBigRoad: draws.bigRoad,
    drawBeadPlate: draws.beadPlate,
    drawShoeString: draws.shoe,
  };
  for (const d of Object.values(draws)) d.mockClear();
});

afterEach(() => {
  act(() => render(null, root));
  root.remove();
  vi.useRealTimers();
});

function props(over: Partial<GameTablePanelProps> = {}): GameTablePanelProps {
  return {
    tables: new Map([['t1', 'Table One']]),
    tableInfos: new Map<string, TableInfo>([['t1', { key: 't1', name: 'Table One', active: true }]]),
    gameSignalHistory: new Map(),
    shuffleStates: new Map(),
    shoeSummaries: new Map<string, ShoeSummary>(),
    shoeDisplayType: '',
    ...over,
  };
}

const show = (p: GameTablePanelProps) => act(() => render(<GameTablePanel {...p} />, root));
const text = (selector: string) => root.querySelector(selector)?.textContent;

describe('GameTablePanel', () => {
  it('shows the footer and dot for active, configured and unknown tables in map order', () => {
    show(
      props({
        tables: new Map([['t1', 'One'], ['t2', 'Two'], ['t3', '<b>x</b>']]),
        tableInfos: new Map([['t1', { key: 't1', name: 'One', active: true }], ['t2', { key: 't2', name: 'Two', active: false }]]),
      }),
    );
    const cards = [...root.querySelectorAll('.game-panel')];
    expect(cards.map((c) => c.id)).toEqual(['panel-t1', 'panel-t2', 'panel-t3']);
    expect(cards.map((c) => c.querySelector('.status-dot')!.className.split(' ').slice(4).join(' '))).toEqual([
      'bg-green-500', 'bg-yellow-500', 'bg-gray-300 dark:bg-gray-600',
    ]);
    expect(cards.map((c) => c.lastElementChild!.firstElementChild!.textContent)).toEqual(['Active', 'Config OK (inactive)', 'Waiting config...']);
    expect(cards[0].textContent).toContain('ACTIVE');
    expect(cards[1].textContent).not.toContain('ACTIVE');
    expect(cards[1].className).toContain('opacity-60');
    const title = cards[2].querySelector('.table-name')!;
    expect([title.textContent, title.getAttribute('title'), title.children.length]).toEqual(['<b>x</b>', '<b>x</b>', 0]);
  });

  it('counts the timer down each second, not restarting on the same value, and stops when bets close', () => {
    const history = (g: GameSignalState) => new Map([['t1', [g]]]);
    show(props({ gameSignalHistory: history(game({ timerValue: '15', betsOpenReceived: true })) }));
    expect(text('.box-timer')).toBe('timer15s');
    expect(root.querySelector('.box-timer')!.className).toContain('ring-2');
    act(() => {
      vi.advanceTimersByTime(3000);
    });
    expect(text('.box-timer')).toBe('timer12s');
    show(props({ gameSignalHistory: history(game({ timerValue: '15', betsOpenReceived: true })) }));
    expect(text('.box-timer')).toBe('timer12s');
    show(props({ gameSignalHistory: history(game({ timerValue: '10', betsOpenReceived: true })) }));
    expect(text('.box-timer')).toBe('timer10s');
    show(props({ gameSignalHistory: history(game({ timerValue: '10', betsOpenReceived: true, betsClosingSoonReceived: true, betsClosedReceived: true })) }));
    expect(text('.box-timer')).toBe('timer0s');
    expect(text('.bet-box')).toBe('NO-BET');
    expect(root.querySelector('.box-timer')!.className).not.toContain('ring-2');
  });

  it.each([['0'], ['abc']])('a timer value %j starts no countdown and shows the text', (value) => {
    show(props({ gameSignalHistory: new Map([['t1', [game({ timerValue: value })]]]) }));
    expect(text('.box-timer')).toBe(`timer${value}s`);
  });

  it('shows the result, COMPLETE, summary and cards; the shuffle banner replaces summary and cards', () => {
    const done = game({
      timerValue: '15', betsOpenReceived: true, betsClosingSoonReceived: true, betsClosedReceived: true, gameResultValue: 'Banker',
      dealingStarted: true, playerCards: ['♥10', '♠A'], bankerCards: ['♦9'], playerTotal: 11, bankerTotal: 19,
    });
    const summary: ShoeSummary = { totalGames: 12, playerWinCounter: 5, bankerWinCounter: 6, tieCounter: 1, playerPairCounter: 2, bankerPairCounter: 0 };
    const p = props({ gameSignalHistory: new Map([['t1', [done]]]), shoeSummaries: new Map([['t1', summary]]) });
    show(p);
    expect(text('.game-id')).toBe('Game #g1');
    expect(root.textContent).toContain('COMPLETE');
    expect(text('.box-result')).toBe('resultBANKER');
    expect(root.querySelector('.box-result')!.className).toContain('bg-red-100!');
    expect(text('.shoe-summary')).toBe('Summary:P 5B 6T 1|12 games');
    expect([text('.player-total'), text('.banker-total')]).toEqual(['1', '9']);
    const heart = root.querySelector('.game-card span')!;
    expect([heart.textContent, heart.className]).toEqual(['♥', 'text-red-600 dark:text-red-400']);
    show({ ...p, shuffleStates: new Map([['t1', true]]) });
    expect(text('.shuffle-banner')).toBe('Shuffling...');
    expect(root.querySelector('.shoe-summary')).toBeNull();
    expect(root.querySelector('.cards-block')).toBeNull();
    expect(text('.game-id')).toBe('Game #g1');
  });

  it('looks games up by the table id when the info has one', () => {
    show(props({
      tableInfos: new Map([['t1', { key: 't1', name: 'One', tableId: 'id9', active: true }]]),
      gameSignalHistory: new Map([['id9', [game({ gameId: 'x' })]]]),
    }));
    expect(text('.game-id')).toBe('Game #x');
  });

  it('draws the road on first render and then only when it changed; the display type picks the road', () => {
    const info = (bigRoad: string[][]): TableInfo => ({ key: 't1', name: 'One', active: true, statistic: { bigRoad, beadPlate: [['BN0']], shoe: 'PB', seq: 1 } });
    show(props({ tableInfos: new Map([['t1', info([['PN0']])]]) }));
    show(props({ tableInfos: new Map([['t1', info([['PN0']])]]) }));
    expect(draws.bigRoad).toHaveBeenCalledTimes(1);
    expect(draws.bigRoad.mock.calls[0].slice(1)).toEqual([[['PN0']], 12]);
    show(props({ tableInfos: new Map([['t1', info([['PN0', 'BN1']])]]) }));
    expect(draws.bigRoad).toHaveBeenCalledTimes(2);
    show(props({ tableInfos: new Map([['t1', info([['PN0', 'BN1']])]]), shoeDisplayType: 'shoe' }));
    show(props({ tableInfos: new Map([['t1', info([['PN0', 'BN1']])]]), shoeDisplayType: 'shoe' }));
    expect(draws.shoe.mock.calls.map((c) => c.slice(1))).toEqual([['PB', 8, 14, 280]]);
    show(props({ tableInfos: new Map([['t1', info([])]]), shoeDisplayType: 'beadPlate' }));
    expect(draws.beadPlate.mock.calls[0].slice(1)).toEqual([[['BN0']], 12]);
  });
});
