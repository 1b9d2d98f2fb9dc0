// What the board page does once after its first render, and at its end.
import { applySettingsReply } from './connection';
import { messageOf } from './errors';
import { loadServerPatterns } from './patternPicks';
import type { BoardStore } from './store';
import { stopTickTimer } from './tableState';

// Sample mode's loader (added by the sample-mode part of the board); none
// means a sample start shows the board as it is.
export type SampleLoader = (store: BoardStore) => Promise<void>;

// `register` hands the page's handle to the page script; if it throws, the
// sequence ends there and the failure is the page's (the error banner).
export async function runStartSequence(store: BoardStore, register: () => void, loadSampleData?: SampleLoader): Promise<void> {
  register();
  try {
    applySettingsReply(store, await store.invoke<string>('get_settings'));
  } catch (reason) {
    store.addLog(`[settings] 설정 로드 실패: ${messageOf(reason)}`);
  }
  await loadServerPatterns(store);
  try {
    const sample = await store.invoke<boolean>('is_sample_mode');
    store.platform.console(`page ready: is_sample_mode -> ${sample}`);
    if (sample === true) {
      await loadSampleData?.(store);
      store.requestRender();
    }
  } catch {
    // Sample mode failing leaves the board as without it.
  }
}

// Once, on unmount or pagehide: the tick stops and the follow socket is
// asked to close without waiting.
export function teardown(store: BoardStore): void {
  stopTickTimer(store);
  store.invoke('follow_ws_disconnect').catch(() => undefined);
}
