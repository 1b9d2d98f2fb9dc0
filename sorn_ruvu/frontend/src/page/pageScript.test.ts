import { afterEach, expect, it } from 'vitest';
import { installPageScript, type PageHandle } from './pageScript';

afterEach(() => {
  delete window.__SORN__;
  delete window.setDotNetObject;
});

it('subscribes at load and drops events that come before the page registered', () => {
  const listeners = new Map<string, (payload: unknown) => void>();
  window.__SORN__ = {
    invoke: () => Promise.resolve(null),
    listen: (event, handler) => {
      listeners.set(event, handler);
      return () => listeners.delete(event);
    },
  };
  installPageScript(window);
  expect([...listeners.keys()]).toEqual(['tauri-on-message', 'tauri-on-follow-message']);
  const seen: string[] = [];
  const page: PageHandle = {
    OnTauriMessage: (payload) => seen.push(`game ${payload}`),
    OnFollowMessage: () => {
      throw new Error('a failing entry point stays the page\'s own');
    },
  };
  listeners.get('tauri-on-message')!('early');
  window.setDotNetObject!(page);
  listeners.get('tauri-on-message')!('late');
  expect(() => listeners.get('tauri-on-follow-message')!('relay')).not.toThrow();
  expect(seen).toEqual(['game late']);
});

it('stops at once without the page interface', () => {
  expect(() => installPageScript(window)).toThrow('the page interface is missing');
  expect(window.setDotNetObject).toBeUndefined();
});
