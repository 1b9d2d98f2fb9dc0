import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { onTauriMessage } from '../board/dispatch';
import { fakeStore, messages, Rejection, settle } from '../board/testing';
import { SettingsPanel } from './SettingsPanel';

let root: HTMLElement;
beforeEach(() => {
  root = document.createElement('div');
  document.body.append(root);
});
afterEach(() => {
  vi.restoreAllMocks();
  render(null, root);
  root.remove();
});

function mount() {
  const made = fakeStore({
    save_settings: null,
    save_pattern_service: '{"url":"https://p/","user":"u","has_password":true,"session_only":true}',
    get_pattern_service: '{"url":"https://p/","user":"u","has_password":true,"session_only":true}',
    fetch_patterns: '{"count":0,"patterns":[]}',
  });
  const { store } = made;
  store.showSettingsPanel = true;
  const draw = () => act(() => render(<SettingsPanel store={store} rerender={draw} />, root));
  store.onRender(draw);
  draw();
  return { ...made, draw };
}

const saves = (platform: ReturnType<typeof mount>['platform']) =>
  platform.calls.filter((call) => call.command === 'save_settings').map((call) => call.args.settingsJson);
// Types a port and commits it, as leaving the field does.
const enter = async (text: string) =>
  act(async () => {
    const port = root.querySelector('input[type=number]') as HTMLInputElement;
    port.value = text;
    port.dispatchEvent(new Event('change'));
    await settle();
  });
const label = (text: string) => [...root.querySelectorAll('label')].find((el) => el.textContent === text) as HTMLLabelElement;

describe('settings panel', () => {
  it('inverts a display switch and saves the exact settings', async () => {
    const { store, platform } = mount();
    await act(async () => {
      label('상위 3개 방').querySelector('input')!.dispatchEvent(new Event('change'));
      await settle();
    });
    expect(store.showTopRooms).toBe(false);
    expect(saves(platform)).toEqual([
      '{"ws_port":9001,"show_top_rooms":false,"show_bottom_rooms":true,"show_tie_pair_rooms":true,"show_pattern_pick_rooms":true,"enable_pick_alarm":true}',
    ]);
    expect((label('상위 3개 방').querySelector('input') as HTMLInputElement).checked).toBe(false);
  });

  it('commits the port on change: out of range and non-whole entries save nothing', async () => {
    const { store, platform } = mount();
    await enter('');
    await enter('12.5');
    expect(store.wsPort).toBe(9001);
    await enter('70000');
    expect([store.wsPort, saves(platform).length, root.textContent!.includes('저장됨')]).toEqual([70000, 0, false]);
    expect(root.querySelector('.settings-hint')!.textContent).toBe('ws://localhost:70000 로 접속합니다');
    await enter('9100');
    expect(saves(platform)).toHaveLength(1);
    expect(root.querySelector('.badge.bg-success')!.textContent).toBe('저장됨');
    act(() => (root.querySelector('.pattern-panel-close') as HTMLButtonElement).click());
    expect(root.innerHTML).toBe('');
    store.showSettingsPanel = true;
    act(() => render(<SettingsPanel store={store} rerender={() => undefined} />, root));
    expect(root.querySelector('input[type=number]')!.parentElement!.textContent).not.toContain('저장됨');
  });

  // The countdown renders the board five times a second while the user types.
  it.each([
    ['the port', 'input[type=number]', '70'],
    ['the master channel name', 'input[placeholder=me]', 'ch'],
    ['the pattern-service URL', 'input[type=url]', 'https://x'],
  ])('keeps the draft of %s through renders', (_, selector, draft) => {
    const { store } = mount();
    Object.assign(store, { userId: 'me', isMaster: true, isFollowConnected: true, followTarget: 'boss' });
    store.requestRender();
    const field = root.querySelector(selector) as HTMLInputElement;
    field.value = draft;
    act(() => void field.dispatchEvent(new Event('input')));
    store.requestRender();
    store.requestRender();
    expect(field.value).toBe(draft);
  });

  // Switching windows blurs the field without a change event.
  it('keeps the draft while the window is away; leaving the field within the page ends it', () => {
    const { store } = mount();
    const port = root.querySelector('input[type=number]') as HTMLInputElement;
    const type = (text: string) => {
      port.value = text;
      act(() => void port.dispatchEvent(new Event('input')));
    };
    const blur = (windowFocused: boolean) => {
      vi.spyOn(document, 'hasFocus').mockReturnValue(windowFocused);
      act(() => void port.dispatchEvent(new Event('blur')));
      store.requestRender();
    };
    type('91');
    blur(false);
    expect(port.value).toBe('91');
    type('910');
    store.requestRender();
    expect(port.value).toBe('910');
    blur(true);
    expect(port.value).toBe('9001');
  });

  // The native core takes the new port before it writes the file: the next
  // connect uses it, so the field and the hint show it too.
  it('shows the typed port when its save is refused, without the saved badge', async () => {
    const { store, platform } = mount();
    platform.answers.set('save_settings', new Rejection('Permission denied'));
    const port = root.querySelector('input[type=number]') as HTMLInputElement;
    port.value = '9100';
    await act(async () => {
      port.dispatchEvent(new Event('input'));
      port.dispatchEvent(new Event('change'));
      await settle();
    });
    expect([store.wsPort, port.value, root.querySelector('.settings-hint')!.textContent]).toEqual([9100, '9100', 'ws://localhost:9100 로 접속합니다']);
    expect(root.textContent).not.toContain('저장됨');
    expect(messages(store)).toEqual(['[settings] 설정 저장 실패: Permission denied']);
  });

  it('takes "저장됨" away when a later port in the same open panel is refused or out of range', async () => {
    const { store, platform } = mount();
    const port = root.querySelector('input[type=number]') as HTMLInputElement;
    const badge = () => root.querySelector('.badge.bg-success') !== null;
    await enter('9100');
    expect(badge()).toBe(true);
    await enter('70000');
    expect([store.wsPort, badge()]).toEqual([70000, false]);
    await enter('9150');
    expect(badge()).toBe(true);
    platform.answers.set('save_settings', new Rejection('Permission denied'));
    await enter('9200');
    expect([store.wsPort, port.value, badge()]).toEqual([9200, '9200', false]);
  });

  it('lists tables by title, dims hidden ones and shows the shoe length', () => {
    const { store, draw } = mount();
    onTauriMessage(store, '{"stype":"table_list","tables":[{"tid":"1","title":"b"},{"tid":"2","title":"a"}]}');
    onTauriMessage(store, '{"stype":"shoe","table_id":"1","shoe":"PBT"}');
    draw();
    act(() => [...root.querySelectorAll('button')].find((b) => b.textContent === '전체 숨김')!.click());
    const items = [...root.querySelectorAll('.settings-table-list label')];
    expect(items.map((el) => [el.className, el.textContent])).toEqual([
      ['settings-check-item settings-item-dimmed', 'a'],
      ['settings-check-item settings-item-dimmed', 'b3'],
    ]);
    expect(root.querySelector('.settings-table-count')!.textContent).toBe('2 개 숨김');
  });

  it('saves the pattern service without showing the password, and marks a stored one', async () => {
    const { store, platform, draw } = mount();
    const fields = root.querySelectorAll('.settings-field input');
    const [url, user, pass] = [...fields].slice(-3) as HTMLInputElement[];
    expect(pass.type).toBe('password');
    for (const [input, value] of [[url, 'https://p/'], [user, 'u'], [pass, 'secret']] as const) {
      input.value = value;
      act(() => void input.dispatchEvent(new Event('input')));
    }
    await act(async () => {
      [...root.querySelectorAll('button')].find((b) => b.textContent === '저장')!.click();
      await settle();
    });
    draw();
    expect(platform.calls.find((call) => call.command === 'save_pattern_service')!.args).toEqual({ url: 'https://p/', user: 'u', pass: 'secret' });
    expect(store.patternService).toMatchObject({ hasPassword: true, sessionOnly: true });
    expect(root.querySelector('[data-testid=password-stored]')).not.toBeNull();
    expect(root.textContent).toContain('이번 실행 동안만 보관됩니다');
    expect((root.querySelectorAll('.settings-field input[type=password]')[0] as HTMLInputElement).value).toBe('');
  });

  it('shows the follower controls only once connected, and disables them while following', () => {
    const { store, draw } = mount();
    expect(root.textContent).toContain('따라가기 시작');
    expect(root.textContent).not.toContain('채널조회');
    Object.assign(store, { isFollowConnected: true, isFollowing: true, masterList: ['x', '<b>y</b>'], followTarget: 'x' });
    draw();
    const options = [...root.querySelectorAll('option')].slice(0, 2).map((o) => [o.value, o.textContent]);
    expect(options).toEqual([['x', 'x'], ['<b>y</b>', '<b>y</b>']]);
    const join = [...root.querySelectorAll('button')].find((b) => b.textContent === '채널접속')!;
    expect(join.disabled).toBe(true);
    expect([...root.querySelectorAll('select')].map((choice) => [choice.value, choice.disabled])).toEqual([
      ['x', true],
      ['1', true],
    ]);
    expect(root.textContent).toContain('(채널 접속 중에는 변경 불가)');
    Object.assign(store, { isMaster: true });
    draw();
    expect((root.querySelector('.settings-field input[type=text]') as HTMLInputElement).disabled).toBe(true);
  });
});
