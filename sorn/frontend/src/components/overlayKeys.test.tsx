// The drawer and the dialog take keys from the moment they are drawn: a
// render without act() runs no effect that waits for the next frame.
import { render } from 'preact';
import { afterEach, expect, it, vi } from 'vitest';
import { ShellContext } from '../shell/context';
import { NativeInterop } from '../services/nativeInterop';
import { OptionDrawer } from './OptionDrawer';
import { SettingsDialog } from './SettingsDialog';

let root: HTMLElement;
afterEach(() => {
  render(null, root);
  document.body.replaceChildren();
});

function show(children: preact.ComponentChildren) {
  root = document.body.appendChild(document.createElement('div'));
  const shell = { interop: new NativeInterop(), launchUrl: 'http://localhost:8888', openSettings: vi.fn() };
  render(<ShellContext.Provider value={shell}>{children}</ShellContext.Provider>, root);
}

const escape = () => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));

it('the option drawer has the focus on Close and hears Escape as soon as it shows', () => {
  const close = vi.fn();
  show(<OptionDrawer onClose={close}>options</OptionDrawer>);
  expect(document.activeElement?.getAttribute('aria-label')).toBe('Close');
  escape();
  expect(close).toHaveBeenCalledTimes(1);
});

it('the settings dialog has the focus in the URL field and hears Escape as soon as it shows', () => {
  const cancel = vi.fn();
  show(<SettingsDialog initial={{ launchUrl: 'http://a', startStrategy: 'prog', theme: 'system' }} onSave={vi.fn()} onCancel={cancel} />);
  expect(document.activeElement?.id).toBe('settings-launch-url');
  escape();
  expect(cancel).toHaveBeenCalledTimes(1);
});
