import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { BoardStore } from '../board/store';
import { formatAmount } from '../board/decimal';
import { onTauriMessage } from '../board/dispatch';
import { fakeStore, settle } from '../board/testing';
import { Board, Toolbar } from './Board';

let root: HTMLElement;
let beadDraws: unknown[][];
beforeEach(() => {
  beadDraws = [];
  window.drawBigRoad = () => undefined;
  window.drawBeadPlate = (...args) => void beadDraws.push(args);
  root = document.createElement('div');
  document.body.append(root);
});
afterEach(() => {
  render(null, root);
  root.remove();
});

function mount() {
  const made = fakeStore({ ws_send: null });
  const { store } = made;
  onTauriMessage(store, '{"stype":"table_list","tables":[{"tid":"abcdefghijk","title":"Speed"},{"tid":"t2","title":"Auto"}]}');
  onTauriMessage(store, '{"stype":"shoe","table_id":"abcdefghijk","shoe":"PBPBPBPTB","big_road":[["PN0"]],"bead_plate":[["BN0"]]}');
  onTauriMessage(store, '{"stype":"new-game","table_id":"abcdefghijk","game_id":"g1","game_no":3}');
  store.isConnected = true;
  const draw = () => act(() => render(<><Toolbar store={store} rerender={draw} /><Board store={store} rerender={draw} /></>, root));
  draw();
  return { ...made, draw };
}

const card = (section: string, title: string) =>
  [...root.querySelectorAll(`[data-section="${section}"] .table-card`)].find((el) => el.textContent!.includes(title)) as HTMLElement;
const button = (within: Element, text: string) => [...within.querySelectorAll('button')].find((b) => b.textContent === text) as HTMLButtonElement;

describe('board', () => {
  it('lists rooms in their sections, counts the filter and says when a section is empty', () => {
    mount();
    const titles = [...root.querySelectorAll('.ranking-title')].map((el) => el.textContent);
    expect(titles).toEqual(['패턴 픽 (0개)', '상위 3개 방', '하위 3개 방', '타이페어 가능 방 (0개)', '전체 방 목록']);
    expect(root.querySelector('[data-section="pick"]')!.textContent).toContain('데이터 없음');
    expect([...root.querySelectorAll('[data-section="all"] .fw-bold')].map((el) => el.textContent)).toEqual(['Auto', 'Speed']);
    expect(root.querySelector('.filter-count')!.textContent).toBe('2 / 2');
    const search = root.querySelector('.search-input') as HTMLInputElement;
    search.value = 'SPE';
    act(() => void search.dispatchEvent(new Event('input')));
    expect(root.querySelector('.filter-count')!.textContent).toBe('1 / 2');
    expect(card('top', 'Speed').querySelector('small.text-muted')!.textContent).toBe('abcdefgh');
    expect(root.querySelector('#shoe-top-abcdefghijk')).not.toBeNull();
  });

  it('switches the tie button and freezes the ranking through the store', () => {
    const { store } = mount();
    const tie = button(root, 'T 포함');
    act(() => tie.click());
    expect(tie.className).toBe('btn btn-xs btn-outline-secondary');
    expect(tie.textContent).toBe('T 제외');
    const box = root.querySelector('.fixed-toggle input') as HTMLInputElement;
    act(() => box.click());
    expect([store.isFixedMode, store.fixedTopTids, root.textContent!.includes('순위 고정됨')]).toEqual([true, ['abcdefghijk'], true]);
    act(() => button(root, '전체 3매').click());
    expect(root.querySelector('#bead-all-abcdefghijk-3')).not.toBeNull();
  });

  it('enables bet buttons while open or closing and sends two banker clicks', async () => {
    const { store, platform, draw } = mount();
    const bank = () => button(card('all', 'Speed'), '뱅크');
    expect(bank().disabled).toBe(true);
    onTauriMessage(store, '{"stype":"betsclosingsoon","table_id":"abcdefghijk"}');
    draw();
    expect(card('all', 'Speed').querySelector('.status-badge')!.textContent).toBe('CLOSING');
    expect(bank().disabled).toBe(false);
    await act(async () => {
      bank().click();
      await settle();
    });
    await act(async () => {
      bank().click();
      await settle();
    });
    expect(platform.calls.filter((call) => call.command === 'ws_send').map((call) => call.args.message)).toEqual([
      '{"ctype":"bet","data":{"tableId":"abcdefghijk","gameId":"g1","gameNo":"3","balance":-1000,"banker":1000}}',
      '{"ctype":"bet","data":{"tableId":"abcdefghijk","gameId":"g1","gameNo":"3","balance":-2000,"banker":2000}}',
    ]);
  });

  it('renders the O/X grid in columns of three with the chunk outcomes', () => {
    const { store, draw } = mount();
    store.patternResults.set('abcdefghijk', { next1: ['O', 'X', 'X', 'X', undefined, 'X', undefined].map((ox) => ({ ox: ox as 'O' | 'X' | undefined })), next2: [] });
    draw();
    const grid = card('all', 'Speed').querySelector('.pattern3-grid')!;
    const rows = [...grid.querySelectorAll('tr')].map((tr) => [...tr.querySelectorAll('td')].map((td) => td.textContent));
    expect(rows).toEqual([['O', 'X', ''], ['X', '', ''], ['X', 'X', ''], ['승', '패', '']]);
  });
});

// Cards skip renders whose keys did not change: every change a card shows,
// made in the store the way the board makes it (in place or by replacing),
// must still reach the card.
describe('a card shown again', () => {
  const TID = 'abcdefghijk';
  const speed = () =>
    [...root.querySelectorAll('[data-section="all"] .table-card')].find((el) => el.querySelector('small.text-muted')!.textContent === 'abcdefgh')!;
  const text = (selector: string) => () => speed().querySelector(selector)?.textContent;
  const table = (store: BoardStore) => store.tables.get(TID)!;
  const pick = (store: BoardStore) => {
    store.serverPatterns = [{ pattCode: 'p1', pattName: '하나', pattern: 'O', pickLevel: 1, betRow: 0 }];
    store.selectedPatterns.set('p1', true);
    store.patternSteps.set(TID, new Map([['p1', { pattCode: 'p1', dStep: 0, pendingBet: 'O', isPick: true, pickDisplayStep: 2, lastResult: null }]]));
  };
  const picked = () => speed().querySelectorAll('.pick-predict').length;

  it.each<[string, (store: BoardStore) => void, () => unknown, unknown, ((store: BoardStore) => void)?]>([
    ['its countdown', (store) => store.timerTargets.set(TID, store.platform.now() + 5000), text('.countdown-badge'), '5'],
    ['a new title', (store) => (table(store).title = 'Renamed'), text('.card-header .fw-bold'), 'Renamed'],
    ['the shuffle', (store) => (table(store).isShuffling = true), text('.shuffle-overlay'), '슈 교체중'],
    ['the chosen chip', (store) => (store.selectedChip = 10000n), text('.bet-amount'), formatAmount(10000n)],
    ['a bet error', (store) => store.betErrors.set(TID, 'no'), text('.bet-error-tooltip'), 'no'],
    [
      'a won bet',
      (store) => {
        store.lastBets.set(TID, [{ type: 'banker', amount: 1000n }]);
        table(store).gameResult = 'BANKER';
      },
      () => [speed().className.includes('bet-hit'), speed().querySelector('.bet-result-amount')?.textContent],
      [true, `+${formatAmount(1950n)}`],
    ],
    ['its own view mode', (store) => store.viewMode.set(TID, 'bead4'), () => speed().querySelector('canvas')!.id, `bead-all-${TID}-4`],
    [
      'the tie switch',
      (store) => {
        store.viewMode.set(TID, 'bead4');
        store.includeTie = false;
      },
      () => beadDraws.at(-1)?.slice(2),
      [4, false],
    ],
    ['a new calculation', (store) => store.patternResults.set(TID, { next1: [{ ox: 'X' }], next2: [] }), text('.pattern3-grid td'), 'X'],
    ['chunk candidates', (store) => (store.chunkCands = new Map([[TID, { tid: TID, a: 'PB', aCount: 3, b: 'BP', bCount: 1 }]])), text('.lcc-hi'), 'PB 3'],
    ['a pick', pick, picked, 1],
    ['a pattern unselected in place', (store) => store.selectedPatterns.set('p1', false), picked, 0, pick],
  ])('shows %s', (_, change, read, shown, start?: (store: BoardStore) => void) => {
    const { store, draw } = mount();
    store.patternResults.set(TID, { next1: [{ ox: 'O' }], next2: [] });
    start?.(store);
    draw();
    const before = read();
    change(store);
    draw();
    expect(read()).toEqual(shown);
    expect(read()).not.toEqual(before);
  });
});

describe('card texts', () => {
  const TID = 'abcdefghijk';
  const speed = () => card('all', 'Speed');

  it('waits for shoe data, and reads a net of 0 as PUSH', () => {
    const { store, draw } = mount();
    expect(card('all', 'Auto').textContent).toContain('슈 데이터 대기 중...');
    store.lastBets.set(TID, [{ type: 'player', amount: 10000n }]);
    store.tables.get(TID)!.gameResult = 'TIE';
    draw();
    expect(speed().querySelector('.bet-result-amount')!.textContent).toBe('PUSH');
  });

  it.each<[string, [string, bigint][] | undefined, string]>([
    ['no bets', undefined, '-'],
    ['an empty list', [], '-'],
    ['each type once, with its last amount, zero dropped', [['banker', 1000n], ['tie', 1000n], ['player', 0n], ['banker', 3000n]], `뱅크 ${formatAmount(3000n)}|무승부 ${formatAmount(1000n)}`],
    ['only a zero', [['tie', 0n]], ''],
  ])('lists the last bets: %s', (_, bets, line) => {
    const { store, draw } = mount();
    if (bets) store.lastBets.set(TID, bets.map(([type, amount]) => ({ type, amount })));
    draw();
    expect(speed().querySelector('.bet-info-row')!.textContent).toBe(line);
  });

  it('tags each pick with its side, its direction and its last outcome', () => {
    const { store, draw } = mount();
    store.serverPatterns = ['p1', 'p2', 'p3'].map((code, i) => ({ pattCode: code, pattName: `패턴${i + 1}`, pattern: 'O', pickLevel: 1, betRow: 0 }));
    const step = (pattCode: string, pendingBet: string | null, lastResult: boolean | null) => {
      store.selectedPatterns.set(pattCode, true);
      return [pattCode, { pattCode, dStep: 0, pendingBet, isPick: true, pickDisplayStep: 2, lastResult }] as const;
    };
    store.patternResults.set(TID, { next1: Array(12).fill({ pb: 'P', ox: 'O' }), next2: Array(12).fill({ pb: 'B', ox: 'X' }) });
    store.patternSteps.set(TID, new Map([step('p1', 'O', true), step('p2', 'X', false), step('p3', null, null)]));
    draw();
    const tags = [...card('pick', 'Speed').querySelectorAll('.pick-tag')].map((tag) => tag.textContent);
    expect(tags).toEqual(['패턴1 2단계 → 플레이어(정) ✓승리', '패턴2 2단계 → 뱅커(역) ✗패배', '패턴3 2단계 → 배팅없음']);
  });
});
