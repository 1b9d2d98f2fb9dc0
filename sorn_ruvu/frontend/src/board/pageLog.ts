// The page log: newest line first, at most 50, each "[HH:mm:ss] message" in
// local time. Every line is also written to the console (window tests read
// it there). Adding a line does not render.
export const MAX_LOG_MESSAGES = 50;

function two(value: number): string {
  return String(value).padStart(2, '0');
}

export function logLine(now: Date, message: string): string {
  return `[${two(now.getHours())}:${two(now.getMinutes())}:${two(now.getSeconds())}] ${message}`;
}

export class PageLog {
  readonly lines: string[] = [];
  // Lines added so far: tells a render whether the log changed.
  added = 0;

  constructor(
    private readonly now: () => Date = () => new Date(),
    private readonly console: (line: string) => void = (line) => globalThis.console.info(line),
  ) {}

  add(message: string): void {
    const line = logLine(this.now(), message);
    this.lines.unshift(line);
    this.added++;
    if (this.lines.length > MAX_LOG_MESSAGES) this.lines.pop();
    this.console(line);
  }
}
