// At most one render at once and one deferred render per 100 ms window.
export const RENDER_WINDOW_MS = 100;

export interface ThrottleClock {
  now(): number;
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

const realClock: ThrottleClock = {
  now: () => Date.now(),
  setTimeout: (run, ms) => setTimeout(run, ms),
  clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

export class RenderThrottle {
  private lastRender = -Infinity;
  private timer: unknown = undefined;

  constructor(
    private readonly render: () => void,
    private readonly clock: ThrottleClock = realClock,
  ) {}

  request() {
    const now = this.clock.now();
    if (now - this.lastRender >= RENDER_WINDOW_MS) {
      this.cancel();
      this.lastRender = now;
      this.render();
    } else if (this.timer === undefined) {
      this.timer = this.clock.setTimeout(() => {
        this.timer = undefined;
        this.lastRender = this.clock.now();
        this.render();
      }, RENDER_WINDOW_MS);
    }
  }

  cancel() {
    if (this.timer !== undefined) this.clock.clearTimeout(this.timer);
    this.timer = undefined;
  }
}
