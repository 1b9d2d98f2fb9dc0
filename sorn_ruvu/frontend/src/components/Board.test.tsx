import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { onTauriMessage } from '../board/dispatch';
import { fakeStore, settle } from '../board/testing';
import { Board, Toolbar } from './Board';

let root: HTMLElement;
beforeEach(() => {
  window.drawBigRoad = () => undefined;
  window.drawBeadPlate = () => undefined;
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
