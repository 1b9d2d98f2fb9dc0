// The console's debug log: time-stamped lines, the newest 100 kept.
export const KEPT_LOG_LINES = 100;
export const SHOWN_LOG_LINES = 50;

const two = (n: number) => String(n).padStart(2, '0');

export function logLine(now: Date, text: string): string {
  const ms = String(now.getMilliseconds()).padStart(3, '0');
  return `[${two(now.getHours())}:${two(now.getMinutes())}:${two(now.getSeconds())}.${ms}] ${text}`;
}

export function appendLine(lines: readonly string[], line: string): string[] {
  const next = [...lines, line];
  if (next.length > KEPT_LOG_LINES) next.splice(0, next.length - KEPT_LOG_LINES);
  return next;
}

// Values inside log texts: flags as True/False, an absent value as nothing.
export function show(value: boolean | number | string | null | undefined): string {
  if (value === undefined || value === null) return '';
  if (typeof value === 'boolean') return value ? 'True' : 'False';
  return String(value);
}

// An evaluate reply as JSON text (undefined, which JSON cannot write, as null).
export function jsonText(value: unknown): string {
  return JSON.stringify(value) ?? 'null';
}
