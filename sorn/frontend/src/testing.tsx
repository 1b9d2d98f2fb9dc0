// Unit-test helpers: a double of the page interface and a mounted component.
import { render, type ComponentChildren } from 'preact';
import { act } from 'preact/test-utils';
import { vi } from 'vitest';
import { NativeInterop } from './services/nativeInterop';
import { ShellContext } from './shell/context';

export type Answer = unknown | ((args: unknown) => unknown);

// Answers per command (a function gets the arguments; a thrown value is the
// rejection); records every call as [command, args?].
export function fakeShell(answers: Record<string, Answer> = {}) {
  const calls: unknown[][] = [];
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const invoke = vi.fn((...call: unknown[]) => {
    calls.push(call);
    const [command, args] = call as [string, unknown];
    if (!(command in answers)) return Promise.reject(`Command ${command} not found`);
    const answer = answers[command];
    try {
      return Promise.resolve(typeof answer === 'function' ? (answer as (a: unknown) => unknown)(args) : answer);
    } catch (error) {
      return Promise.reject(error);
    }
  });
  window.__SORN__ = {
    invoke: invoke as never,
    listen(event, handler) {
      let set = listeners.get(event);
      if (!set) listeners.set(event, (set = new Set()));
      set.add(handler);
      return () => set!.delete(handler);
    },
  };
  return {
    calls,
    answers,
    emit(event: string, payload: unknown) {
      for (const handler of [...(listeners.get(event) ?? [])]) handler(payload);
    },
    listenerCount: (event: string) => listeners.get(event)?.size ?? 0,
  };
}

export async function settle() {
  await act(async () => {
    for (let i = 0; i < 5; i++) await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

export function mount(children: ComponentChildren) {
  const root = document.createElement('div');
  document.body.append(root);
  const shell = { interop: new NativeInterop(), launchUrl: 'http://localhost:8888', openSettings: vi.fn() };
  act(() => render(<ShellContext.Provider value={shell}>{children}</ShellContext.Provider>, root));
  return {
    root,
    shell,
    unmount: () => act(() => render(null, root)),
  };
}

export function changeValue(element: Element, value: string) {
  act(() => {
    (element as HTMLInputElement).value = value;
    element.dispatchEvent(new Event('change', { bubbles: true }));
  });
}
