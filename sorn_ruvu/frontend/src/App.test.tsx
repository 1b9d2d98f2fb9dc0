import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { App } from './App';
import { installErrorBanner } from './errorBanner';

async function mount() {
  const root = document.createElement('div');
  document.body.append(root);
  act(() => render(<App />, root));
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
  return root;
}

afterEach(() => {
  delete window.__SORN__;
  document.body.replaceChildren();
});

describe('App', () => {
  it.each([
    [false, 'Live mode'],
    [true, 'Sample mode'],
  ])('shows the core reply to is_sample_mode (%s)', async (reply, text) => {
    const invoke = vi.fn().mockResolvedValue(reply);
    window.__SORN__ = { invoke, listen: () => () => {} };
    const root = await mount();
    expect(invoke).toHaveBeenCalledWith('is_sample_mode', {});
    expect(root.querySelector('[data-testid=sample-mode]')?.textContent).toBe(text);
  });

  it('shows a rejection as text', async () => {
    window.__SORN__ = { invoke: vi.fn().mockRejectedValue('<i>Command is_sample_mode not found</i>'), listen: () => () => {} };
    const root = await mount();
    expect(root.querySelector('[role=alert]')?.textContent).toBe('<i>Command is_sample_mode not found</i>');
    expect(root.querySelector('[role=alert] i')).toBeNull();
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
