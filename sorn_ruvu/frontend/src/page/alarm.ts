// The pick alarm: ten beeps over 5 s on Web Audio (880 and 660 Hz in turn,
// 200 ms each, every 500 ms), one run at a time, a fresh audio context per
// run. No sound file.

export interface AlarmAudio {
  readonly currentTime: number;
  readonly destination: unknown;
  readonly state: string;
  createOscillator(): {
    type: string;
    frequency: { value: number };
    connect(node: unknown): unknown;
    start(when?: number): void;
    stop(when?: number): void;
  };
  createGain(): { gain: { value: number }; connect(node: unknown): unknown };
  close(): Promise<void> | void;
}

export interface AlarmClock {
  setTimeout(callback: () => void, ms: number): unknown;
}

export const ALARM_DURATION_MS = 5000;
export const BEEP_INTERVAL_MS = 500;
export const BEEP_LENGTH_MS = 200;

export interface PickAlarm {
  playPickAlarm(): void;
  stopPickAlarm(): void;
  isPickAlarmPlaying(): boolean;
}

export function createPickAlarm(createContext: () => AlarmAudio, clock: AlarmClock): PickAlarm {
  let audioContext: AlarmAudio | undefined;
  let isPlaying = false;
  let stopRequested = false;
  let elapsed = 0;

  const cleanup = () => {
    isPlaying = false;
    const context = audioContext;
    audioContext = undefined;
    if (context && context.state !== 'closed') {
      try {
        void Promise.resolve(context.close()).catch(() => undefined);
      } catch {
        // A context that will not close is left to the page.
      }
    }
  };

  const playBeep = () => {
    if (stopRequested || elapsed >= ALARM_DURATION_MS || !audioContext) {
      cleanup();
      return;
    }
    const context = audioContext;
    const oscillator = context.createOscillator();
    const gain = context.createGain();
    oscillator.connect(gain);
    gain.connect(context.destination);
    oscillator.frequency.value = (elapsed / BEEP_INTERVAL_MS) % 2 === 0 ? 880 : 660;
    oscillator.type = 'sine';
    gain.gain.value = 0.3;
    oscillator.start(context.currentTime);
    try {
      oscillator.stop(context.currentTime + BEEP_LENGTH_MS / 1000);
    } catch {
      // A failed stop is ignored.
    }
    elapsed += BEEP_INTERVAL_MS;
    clock.setTimeout(playBeep, BEEP_INTERVAL_MS);
  };

  return {
    playPickAlarm() {
      if (isPlaying) return;
      // Fails to the caller when no context can be made; the alarm stays idle.
      audioContext = createContext();
      isPlaying = true;
      stopRequested = false;
      elapsed = 0;
      playBeep();
    },
    stopPickAlarm() {
      stopRequested = true;
    },
    isPickAlarmPlaying() {
      return isPlaying;
    },
  };
}

declare global {
  interface Window {
    playPickAlarm?: () => void;
    stopPickAlarm?: () => void;
    isPickAlarmPlaying?: () => boolean;
    webkitAudioContext?: typeof AudioContext;
  }
}

// The three global functions, named on window so bundling keeps them.
export function installPickAlarm(win: Window): void {
  const alarm = createPickAlarm(() => {
    const Context = (win as Window & { AudioContext?: typeof AudioContext }).AudioContext ?? win.webkitAudioContext;
    if (!Context) throw new Error('Web Audio is not available');
    return new Context() as unknown as AlarmAudio;
  }, { setTimeout: (callback, ms) => win.setTimeout(callback, ms) });
  win['playPickAlarm'] = alarm.playPickAlarm;
  win['stopPickAlarm'] = alarm.stopPickAlarm;
  win['isPickAlarmPlaying'] = alarm.isPickAlarmPlaying;
}
