import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it } from 'vitest';
import { App } from '../App';
import { fakeStore, messages, Rejection, settle, type Answer } from '../board/testing';
import { installErrorBanner } from '../errorBanner';
import type { PageHandle } from '../page/pageScript';
import { Home } from './Home';

const SETTINGS = '{"ws_port":9001,"show_top_rooms":true,"show_bottom_rooms":true,"show_tie_pair_rooms":true,"show_pattern_pick_rooms":true,"enable_pick_alarm":true}';
const ANSWERS: Record<string, Answer> = {
  get_settings: SETTINGS,
  get_pattern_service: '{"url":"https://p/","user":"u","has_password":true,"session_only":false}',
  fetch_patterns: '{"count":1,"patterns":[{"patt_code":"a","patt_name":"A","pattern":"O-X","pick_level":1,"bet_row":0}]}',
  set_patterns: '{"count":1}',
  is_sample_mode: false,
  follow_ws_disconnect: '{"status":"disconnected"}',
  ws_connect: '{"status":"connected"}',
};

let handle: PageHandle | undefined;
let order: string[] = [];
const roots: HTMLElement[] = [];

async function mount(answers: Record<string, Answer> = {}, sample?: () => Promise<void>) {
  const made = fakeStore({ ...ANSWERS, ...answers });
  order = [];
  const invoke = made.platform.invoke;
  made.platform.invoke = (command, args) => {
    order.push(command);
    return invoke(command, args);
  };
  window.setDotNetObject = (next) => {
    order.push('setDotNetObject');
    handle = next;
  };
  const root = document.createElement('div');
  document.body.append(root);
  roots.push(root);
  act(() => render(<Home store={made.store} loadSampleData={sample && (async () => sample())} />, root));
  await act(async () => settle());
  const rerender = async () => act(async () => settle());
  return { ...made, root, rerender, unmount: () => act(() => render(null, root)) };
}

afterEach(() => {
  for (const root of roots.splice(0)) act(() => render(null, root));
  delete window.setDotNetObject;
  handle = undefined;
  document.body.replaceChildren();
});

describe('start sequence', () => {
  it('registers, loads settings and patterns, then asks for sample mode', async () => {
    const { platform, store } = await mount();
    expect(order).toEqual(['setDotNetObject', 'get_settings', 'get_pattern_service', 'fetch_patterns', 'set_patterns', 'is_sample_mode']);
    expect(platform.lines.at(-1)).toBe('page ready: is_sample_mode -> false');
    expect(store.isPatternLoaded).toBe(true);
    expect(document.title).toBe('SornRuvu');
  });

  it('goes on after a settings failure, and loads samples even when the patterns failed', async () => {
    let sampled = 0;
    const { store } = await mount(
      { get_settings: new Rejection('boom'), fetch_patterns: new Rejection('HTTP 500 Internal Server Error'), is_sample_mode: true },
      async () => {
        sampled++;
      },
    );
    expect(messages(store)).toEqual(['[settings] 설정 로드 실패: boom', '[pattern] 서버 패턴 조회 실패: HTTP 500 Internal Server Error']);
    expect(order.at(-1)).toBe('is_sample_mode');
    expect(sampled).toBe(1);
  });

  it('tears down once: stops the tick and starts follow_ws_disconnect', async () => {
    const { store, platform, unmount } = await mount();
    handle!.OnTauriMessage('{"stype":"timer","table_id":"a","value":"5"}');
    expect(platform.intervals.size).toBe(1);
    window.dispatchEvent(new Event('pagehide'));
    unmount();
    await settle();
    expect(platform.intervals.size).toBe(0);
    expect(order.filter((c) => c === 'follow_ws_disconnect')).toHaveLength(1);
    expect(store.tickTimer).toBeUndefined();
  });
});

describe('board frame', () => {
  it('shows the plug message, then the spinner once connected', async () => {
    const { root, rerender } = await mount();
    expect(root.querySelector('[data-testid=empty-state]')?.textContent).toBe('접속 버튼을 눌러 게임에 연결하세요.');
    expect(root.querySelector('[data-testid=connection]')?.textContent).toBe('연결 대기 중');
    (root.querySelector('.btn-primary') as HTMLButtonElement).click();
    await rerender();
    expect(root.querySelector('[data-testid=empty-state]')?.textContent).toBe('테이블 목록을 기다리는 중...');
    expect(root.querySelector('[data-testid=connection]')?.className).toBe('badge bg-success');
    expect(root.querySelector('.btn-outline-danger')?.textContent).toBe('연결 끊기');
  });

  it('shows a user id and an error text holding markup as text', async () => {
    const { root, rerender } = await mount({ ws_connect: new Rejection('WS connect error: <b>bad</b>') });
    handle!.OnTauriMessage('{"stype":"strategy_info","user_id":"<img src=x>","strategy":"evo"}');
    (root.querySelector('.btn-primary') as HTMLButtonElement).click();
    await rerender();
    expect(root.querySelector('[data-testid=user-id]')?.textContent).toBe('<img src=x>');
    expect(root.querySelector('img')).toBeNull();
    expect(root.querySelector('.alert-danger')?.textContent).toBe('WS connect error: <b>bad</b>');
    expect(root.querySelector('.alert-danger b')).toBeNull();
  });

  it.each([
    ['1000000', '1050000', '+50,000', 'balance-value profit-positive'],
    ['1000', '1000', '+0', 'balance-value '],
    ['1000', '999.5', '0', 'balance-value profit-negative'],
    ['1000', '-234.7', '-1,234', 'balance-value profit-negative'],
  ])('balance %s then %s shows the profit %s', async (first, second, shown, cls) => {
    const { root, rerender } = await mount();
    expect(root.querySelector('.balance-bar')).toBeNull();
    handle!.OnTauriMessage(`{"stype":"balance","balance":${first}}`);
    handle!.OnTauriMessage(`{"stype":"balance","balance":${second}}`);
    await rerender();
    const values = [...root.querySelectorAll('.balance-item')].map((item) => item.lastElementChild!);
    expect(values[2].textContent).toBe(shown);
    expect(values[2].className).toBe(cls);
  });

  it('keeps an open log panel open while lines arrive, and counts them', async () => {
    const { root, rerender } = await mount();
    const panel = root.querySelector('#logPanel')!;
    panel.classList.add('show'); // what the style kit's collapse does
    handle!.OnTauriMessage('{"stype":"nothing-known"}');
    await rerender();
    expect(root.querySelector('#logPanel')).toBe(panel);
    expect(panel.className).toBe('collapse mt-2 show');
    expect(root.querySelector('[data-bs-target="#logPanel"]')?.textContent).toBe('로그 (3)');
    expect(panel.querySelectorAll('.log-entry')[0].textContent).toMatch(/^\[\d\d:\d\d:\d\d\] \[INFO\] stype: nothing-known$/);
  });
});

describe('routes', () => {
  it('shows "Not found" for other paths', () => {
    const root = document.createElement('div');
    document.body.append(root);
    act(() => render(<App path="/elsewhere" />, root));
    expect(root.querySelector('main.main-content [role=alert]')?.textContent).toBe("Sorry, there's nothing at this address.");
    expect(document.title).toBe('Not found');
  });
});

describe('error banner', () => {
  it('appears on an unhandled error and goes on dismiss', () => {
    document.body.innerHTML = '<div id="error-ui" style="display:none">x<span class="dismiss">🗙</span></div>';
    installErrorBanner(document, window);
    const banner = document.getElementById('error-ui')!;
    window.dispatchEvent(new Event('error'));
    expect(banner.style.display).toBe('block');
    (banner.querySelector('.dismiss') as HTMLElement).click();
    expect(banner.style.display).toBe('none');
  });
});
