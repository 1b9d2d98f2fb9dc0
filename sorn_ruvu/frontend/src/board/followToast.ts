// The follow toast: each toast starts its own 4000 ms wait, which clears
// whatever is shown by then.
import type { BoardStore } from './store';

export const FOLLOW_TOAST_MS = 4000;

export function showFollowToast(store: BoardStore, text: string): void {
  store.followToast = text;
  store.requestRender();
  store.platform.setTimeout(() => {
    store.followToast = '';
    store.requestRender();
  }, FOLLOW_TOAST_MS);
}
