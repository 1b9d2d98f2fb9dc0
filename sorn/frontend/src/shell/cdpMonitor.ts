// window.__cdpMonitor: event subscriptions (one per event name) and the theme
// functions, installed before App renders.
import { listen } from '../bridge';
import { applyTheme, setTheme, storedTheme, watchSystemTheme, type ThemeChoice } from './theme';

export interface EventReference {
  OnEvent(payload: unknown): unknown;
}

export interface CdpMonitor {
  listenEvent(eventName: string, reference: EventReference): Promise<void>;
  unlistenEvent(eventName: string): Promise<void>;
  unlistenAll(): Promise<void>;
  getTheme(): ThemeChoice;
  setTheme(theme: string): void;
  isDarkMode(): boolean;
  watchSystemTheme(): void;
}

declare global {
  interface Window {
    __cdpMonitor?: Partial<CdpMonitor>;
  }
}

export function installCdpMonitor(): CdpMonitor {
  const monitor = (window.__cdpMonitor ??= {});
  const subscriptions = new Map<string, () => void>();

  monitor.listenEvent = async (eventName, reference) => {
    const earlier = subscriptions.get(eventName);
    if (earlier) await earlier();
    const stop = listen(eventName, (payload) => {
      // Not awaited; its outcome is ignored.
      const outcome = reference.OnEvent(payload);
      if (outcome instanceof Promise) outcome.catch(() => {});
    });
    subscriptions.set(eventName, stop);
  };
  monitor.unlistenEvent = async (eventName) => {
    const stop = subscriptions.get(eventName);
    if (!stop) return;
    await stop();
    subscriptions.delete(eventName);
  };
  monitor.unlistenAll = async () => {
    for (const stop of subscriptions.values()) await stop();
    subscriptions.clear();
  };
  monitor.getTheme = storedTheme;
  monitor.setTheme = setTheme;
  monitor.isDarkMode = () => document.documentElement.classList.contains('dark');
  monitor.watchSystemTheme = watchSystemTheme;

  monitor.watchSystemTheme();
  applyTheme(storedTheme());
  console.info(`[native-bridge] initialized: theme "${monitor.getTheme()}", dark ${monitor.isDarkMode()}`);
  return monitor as CdpMonitor;
}

export function cdpMonitor(): CdpMonitor {
  const monitor = window.__cdpMonitor;
  if (!monitor?.listenEvent) throw new Error('window.__cdpMonitor is not installed');
  return monitor as CdpMonitor;
}
