import { options } from 'preact';

// Renders the store asks for (frames, replies, timers) start at least this
// far apart. Each render of the full board costs the browser a layout, paint
// and layer update of the whole page, whatever changed; at one per painted
// frame a busy game socket saturates the page. Ten a second still shows
// every second of a countdown.
export const STORE_RENDER_GAP_MS = 100;

type Pacer = (render: () => void) => () => void;

// Until the page installs its pacing (tests render without it), every
// request renders.
let pacer: Pacer = (render) => render;

// Wraps the render a store listener asks for with the page's pacing.
export function paceStoreRenders(render: () => void): () => void {
  return pacer(render);
}

// Frames arrive hundreds of times a second, each in its own task: queued
// renders wait for the next animation frame, so the board renders at most
// once per painted frame. Store-driven renders also keep their gap; the
// request after a quiet spell and the last one of a burst still render, and
// user actions render at the next frame.
export function installRenderPacing(win: Window, gapMs = STORE_RENDER_GAP_MS): void {
  options.debounceRendering = (flush) => {
    win.requestAnimationFrame(() => flush());
  };
  pacer = (render) => {
    let last = Number.NEGATIVE_INFINITY;
    let waiting = false;
    const run = () => {
      waiting = false;
      last = win.performance.now();
      render();
    };
    return () => {
      if (waiting) return;
      const wait = last + gapMs - win.performance.now();
      if (wait <= 0) run();
      else {
        waiting = true;
        win.setTimeout(run, wait);
      }
    };
  };
}
