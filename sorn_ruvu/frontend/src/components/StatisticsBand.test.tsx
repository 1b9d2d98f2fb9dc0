import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it } from 'vitest';
import type { StepStatsEntry } from '../board/models';
import { fakeStore } from '../board/testing';
import { StatisticsBand } from './StatisticsBand';

const counts = (winCount: number, drawCount: number, loseCount: number): StepStatsEntry => ({ winCount, drawCount, loseCount });

function boardWithStats() {
  const { store } = fakeStore();
  store.selectedPatterns = new Map([
    ['a', true],
    ['b', true],
    ['c', false],
  ]);
  store.patternStatsList = [
    { pattCode: 'a', pattName: 'A', pickCount: 5, winCount: 3, loseCount: 2 },
    { pattCode: 'c', pattName: 'C', pickCount: 9, winCount: 9, loseCount: 0 },
  ];
  store.stepStatsList = [
    // Step 1 is missing below A's own three steps.
    { pattCode: 'a', pattName: 'A', maxSteps: 3, steps: new Map([['0', counts(1, 0, 7)], ['2', counts(3, 1, 4)]]) },
    { pattCode: 'b', pattName: 'B', maxSteps: 2, steps: new Map([['0', counts(2, 0, 0)]]) },
    // Not selected: counts in no row and in no total; its larger MaxSteps does not widen the table.
    { pattCode: 'c', pattName: 'C', maxSteps: 5, steps: new Map([['0', counts(50, 0, 0)], ['1', counts(4, 4, 4)]]) },
  ];
  return store;
}

const roots: HTMLElement[] = [];
function show(store: ReturnType<typeof boardWithStats>) {
  const root = document.createElement('div');
  document.body.append(root);
  roots.push(root);
  const draw = () => act(() => render(<StatisticsBand store={store} rerender={draw} />, root));
  draw();
  return { root, draw };
}
afterEach(() => {
  for (const root of roots.splice(0)) act(() => render(null, root));
});

const rowsOf = (root: HTMLElement) =>
  [...root.querySelectorAll('.step-stats-table tr')].map((row) => [...row.children].map((cell) => `${cell.className}|${cell.textContent}`));

describe('statistics band', () => {
  it('is absent, buttons included, until a selected pattern has statistics', () => {
    const store = boardWithStats();
    store.selectedPatterns.set('a', false);
    const { root, draw } = show(store);
    expect(root.innerHTML).toBe('');
    store.selectedPatterns.set('a', true);
    draw();
    expect([...root.querySelectorAll('.step-stats-toggle button')].map((b) => b.textContent)).toEqual(['분석별 통계', '단계별 승/무/패']);
    expect(root.querySelector('.pattern-stats-bar, .step-stats-table')).toBeNull();
    expect(root.querySelectorAll('.fa-chevron-down')).toHaveLength(2);
  });

  it('shows the selected patterns counts and the step table with blank and empty cells', () => {
    const store = boardWithStats();
    const { root } = show(store);
    const [stats, steps] = root.querySelectorAll<HTMLButtonElement>('.step-stats-toggle button');
    act(() => stats.click());
    act(() => steps.click());
    expect(root.querySelectorAll('.fa-chevron-up')).toHaveLength(2);
    expect([...root.querySelectorAll('.pattern-stat-item span')].map((s) => `${s.className}|${s.getAttribute('title') ?? ''}|${s.textContent}`)).toEqual([
      'ps-name||A',
      'ps-pick|픽 횟수|5',
      'ps-win|승 횟수|3',
      'ps-lose|패 횟수|2',
    ]);
    expect(rowsOf(root)).toEqual([
      ['ss-label-col|분석/단계', '|1단계', '|2단계', '|3단계'],
      // 3 of 8 gives 38, and a step nobody has yet is a coloured count.
      ['ss-label-col ss-label-total|합계', '|3/0/7 (30%)', '|0/0/0 (0%)', '|3/1/4 (38%)'],
      // 1 of 8 gives 12.
      ['ss-label-col|A', '|1/0/7 (12%)', 'ss-empty|0/0/0 (0%)', '|3/1/4 (38%)'],
      ['ss-label-col|B', '|2/0/0 (100%)', 'ss-empty|0/0/0 (0%)', '|'],
    ]);
    expect(root.querySelector('.ss-row-total td:nth-child(3) .ss-win')?.textContent).toBe('0');
    const cell = root.querySelector('.ss-row-total td:nth-child(2)')!;
    expect([...cell.children].map((span) => span.className)).toEqual(['ss-win', 'ss-draw', 'ss-lose', 'ss-rate']);
  });

  it('hides the step table while no selected pattern has steps', () => {
    const store = boardWithStats();
    store.stepStatsList = store.stepStatsList.filter((entry) => entry.pattCode === 'c');
    store.showStepStatsTable = true;
    const { root } = show(store);
    expect(root.querySelector('.step-stats-table-wrap')).toBeNull();
    expect(root.querySelector('.step-stats-toggle')).not.toBeNull();
  });
});
