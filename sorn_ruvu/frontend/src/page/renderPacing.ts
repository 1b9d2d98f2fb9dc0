import { options } from 'preact';

// Frames arrive hundreds of times a second, each in its own task: queued
// renders wait for the next animation frame, so the board renders at most
// once per painted frame instead of once per message.
export function installRenderPacing(win: Window): void {
  options.debounceRendering = (flush) => {
    win.requestAnimationFrame(() => flush());
  };
}
