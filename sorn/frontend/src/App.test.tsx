import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { App } from './App';

function mount() {
  const root = document.createElement('div');
  document.body.append(root);
  act(() => render(<App />, root));
  return root;
}

async function settle() {
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

afterEach(() => {
  delete window.__SORN__;
  document.body.replaceChildren();
});

describe('App', () => {
  it('asks the core for its version through the page interface', async () => {
    const invoke = vi.fn().mockResolvedValue('0.2.0');
    window.__SORN__ = { invoke, listen: () => () => {} };
    const root = mount();
    await settle();
    expect(invoke).toHaveBeenCalledWith('get_app_version', {});
    expect(root.querySelector('[data-testid=version]')?.textContent).toBe('Version 0.2.0');

    invoke.mockResolvedValueOnce('0.2.1');
    act(() => root.querySelector('button')!.click());
    await settle();
    expect(root.querySelector('[data-testid=version]')?.textContent).toBe('Version 0.2.1');
  });

  it('shows a rejection as text, markup included', async () => {
    window.__SORN__ = { invoke: vi.fn().mockRejectedValue('<b>Command x not found</b>'), listen: () => () => {} };
    const root = mount();
    await settle();
    const alert = root.querySelector('[role=alert]')!;
    expect(alert.textContent).toBe('<b>Command x not found</b>');
    expect(alert.querySelector('b')).toBeNull();
  });

  it('reports a missing page interface instead of throwing', async () => {
    const root = mount();
    await settle();
    expect(root.querySelector('[role=alert]')?.textContent).toBe('the page interface is missing');
  });
});
