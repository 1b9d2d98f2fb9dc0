import { describe, expect, it } from 'vitest';
import { createPickAlarm, type AlarmAudio } from './alarm';

// A fake audio context on a fake clock: records each beep (start time,
// frequency, length) and each close.
function rig(options: { stopThrows?: boolean } = {}) {
  let now = 0;
  const timers: { at: number; callback: () => void }[] = [];
  const beeps: { at: number; hz: number; gain: number; type: string; length: number }[] = [];
  const contexts: { closed: boolean }[] = [];
  let failCreate = false;
  const createContext = (): AlarmAudio => {
    if (failCreate) throw new Error('no audio device');
    const record = { closed: false };
    contexts.push(record);
    return {
      get currentTime() {
        return now / 1000;
      },
      destination: 'out',
      get state() {
        return record.closed ? 'closed' : 'running';
      },
      createOscillator() {
        const osc = {
          type: '',
          frequency: { value: 0 },
          gainNode: undefined as unknown,
          connect(node: unknown) {
            osc.gainNode = node;
            return node;
          },
          start(when = 0) {
            beeps.push({ at: when * 1000, hz: osc.frequency.value, gain: (osc.gainNode as { gain: { value: number } }).gain.value, type: osc.type, length: 0 });
          },
          stop(when = 0) {
            if (options.stopThrows) throw new Error('cannot stop');
            beeps[beeps.length - 1].length = Math.round(when * 1000 - beeps[beeps.length - 1].at);
          },
        };
        return osc;
      },
      createGain() {
        return { gain: { value: 1 }, connect: (node: unknown) => node };
      },
      close() {
        record.closed = true;
      },
    };
  };
  const alarm = createPickAlarm(createContext, { setTimeout: (callback, ms) => timers.push({ at: now + ms, callback }) });
  const advance = (ms: number) => {
    const end = now + ms;
    for (;;) {
      timers.sort((a, b) => a.at - b.at);
      const next = timers[0];
      if (!next || next.at > end) break;
      timers.shift();
      now = next.at;
      next.callback();
    }
    now = end;
  };
  return { alarm, beeps, contexts, advance, failNext: (fail: boolean) => (failCreate = fail) };
}

describe('pick alarm', () => {
  it('sounds ten 200 ms beeps at 880/660 Hz over 5 s, then closes its context', () => {
    const { alarm, beeps, contexts, advance } = rig();
    alarm.playPickAlarm();
    expect(alarm.isPickAlarmPlaying()).toBe(true);
    advance(4999);
    expect(alarm.isPickAlarmPlaying()).toBe(true);
    advance(1);
    expect(alarm.isPickAlarmPlaying()).toBe(false);
    expect(beeps.map((b) => [b.at, b.hz])).toEqual(Array.from({ length: 10 }, (_, i) => [i * 500, i % 2 === 0 ? 880 : 660]));
    expect(beeps.every((b) => b.length === 200 && b.gain === 0.3 && b.type === 'sine')).toBe(true);
    expect(contexts).toEqual([{ closed: true }]);
  });

  it('a second call during a run neither restarts nor extends it', () => {
    const { alarm, beeps, contexts, advance } = rig();
    alarm.playPickAlarm();
    advance(1000);
    alarm.playPickAlarm();
    advance(10_000);
    expect(beeps).toHaveLength(10);
    expect(contexts).toHaveLength(1);
  });

  it('stop ends the run at its next slot and refuses a start before then', () => {
    const { alarm, beeps, advance } = rig();
    alarm.playPickAlarm();
    advance(1200);
    alarm.stopPickAlarm();
    alarm.playPickAlarm();
    expect(alarm.isPickAlarmPlaying()).toBe(true);
    advance(300);
    expect(alarm.isPickAlarmPlaying()).toBe(false);
    advance(10_000);
    expect(beeps).toHaveLength(3);
  });

  it('a stop while idle does not keep the next run from playing fully', () => {
    const { alarm, beeps, advance } = rig();
    alarm.stopPickAlarm();
    alarm.playPickAlarm();
    advance(6000);
    expect(beeps).toHaveLength(10);
  });

  it('fails to the caller without an audio context and tries again next time; a failed stop is ignored', () => {
    const { alarm, failNext, advance, beeps } = rig({ stopThrows: true });
    failNext(true);
    expect(() => alarm.playPickAlarm()).toThrow('no audio device');
    expect(alarm.isPickAlarmPlaying()).toBe(false);
    failNext(false);
    alarm.playPickAlarm();
    advance(6000);
    expect(beeps).toHaveLength(10);
  });
});
