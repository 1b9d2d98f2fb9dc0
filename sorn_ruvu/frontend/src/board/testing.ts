// Test doubles of the page's surroundings: a command table that records each
// call, a clock the test moves, and interval timers it fires.
import { BoardStore, type BoardPlatform } from './store';

export type Answer = unknown | ((args: Record<string, unknown>) => unknown);

export interface FakePlatform extends BoardPlatform {
  calls: { command: string; args: Record<string, unknown> }[];
  answers: Map<string, Answer>;
  lines: string[];
  time: number;
  intervals: Map<number, () => void>;
  timeouts: { ms: number; callback: () => void }[];
  alarms: number;
  alarmFails: boolean;
}

export class Rejection {
  constructor(readonly text: string) {}
}

export function fakePlatform(answers: Record<string, Answer> = {}): FakePlatform {
  let nextTimer = 1;
  const platform: FakePlatform = {
    calls: [],
    answers: new Map(Object.entries(answers)),
    lines: [],
    time: new Date(2026, 0, 2, 9, 5, 7).getTime(),
    intervals: new Map(),
    timeouts: [],
    alarms: 0,
    alarmFails: false,
    invoke(command, args = {}) {
      platform.calls.push({ command, args });
      if (!platform.answers.has(command)) return Promise.reject(`Command ${command} not found`);
      let answer = platform.answers.get(command);
      try {
        if (typeof answer === 'function') answer = (answer as (a: Record<string, unknown>) => unknown)(args);
      } catch (error) {
        return Promise.reject(error);
      }
      if (answer instanceof Rejection) return Promise.reject(answer.text);
      return Promise.resolve(answer);
    },
    now: () => platform.time,
    setInterval(callback) {
      const id = nextTimer++;
      platform.intervals.set(id, callback);
      return id;
    },
    clearInterval(handle) {
      platform.intervals.delete(handle as number);
    },
    setTimeout(callback, ms) {
      platform.timeouts.push({ ms, callback });
    },
    playPickAlarm() {
      platform.alarms++;
      if (platform.alarmFails) throw new Error('no audio');
    },
    console(line) {
      platform.lines.push(line);
    },
  };
  return platform;
}

export function fakeStore(answers: Record<string, Answer> = {}): { store: BoardStore; platform: FakePlatform } {
  const platform = fakePlatform(answers);
  return { store: new BoardStore(platform), platform };
}

// Fires the waits started so far, oldest first.
export function fireTimeouts(platform: FakePlatform): void {
  for (const { callback } of platform.timeouts.splice(0)) callback();
}

// Lets every started promise chain run.
export async function settle(): Promise<void> {
  for (let i = 0; i < 20; i++) await Promise.resolve();
}

// The log's messages without their time prefix, oldest first.
export function messages(store: BoardStore): string[] {
  return store.log.lines.map((line) => line.slice(11)).reverse();
}
