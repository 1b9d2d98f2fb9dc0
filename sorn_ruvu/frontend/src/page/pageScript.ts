// The page script of the board: subscribes to both native events at load
// and forwards them to the board page once it has registered its handle
// with setDotNetObject. Events before that are dropped.
import { listen } from '../bridge';

export interface PageHandle {
  OnTauriMessage(payload: unknown): unknown;
  OnFollowMessage(payload: unknown): unknown;
}

declare global {
  interface Window {
    setDotNetObject?: (handle: PageHandle) => void;
  }
}

let handle: PageHandle | undefined;

// Neither waited for nor checked: the entry points catch their own failures.
function forward(call: (page: PageHandle) => unknown) {
  if (!handle) return;
  try {
    void Promise.resolve(call(handle)).catch(() => undefined);
  } catch {
    // The page's entry point logs its own failures.
  }
}

export function installPageScript(win: Window): void {
  listen<unknown>('tauri-on-message', (payload) => forward((page) => page.OnTauriMessage(payload)));
  listen<unknown>('tauri-on-follow-message', (payload) => forward((page) => page.OnFollowMessage(payload)));
  // Named on window so bundling keeps the name.
  win['setDotNetObject'] = (next: PageHandle) => {
    handle = next;
  };
}
