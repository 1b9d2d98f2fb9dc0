// The two front-end settings, kept in the app origin's local storage.
export const LAUNCH_URL_KEY = 'sorn-launch-url';
export const START_STRATEGY_KEY = 'sorn-start-strategy';
export const DEFAULT_LAUNCH_URL = 'http://localhost:8888';
export const DEFAULT_START_STRATEGY = 'prog';

export const STRATEGY_PAGES = [
  { id: 'prog', path: '/strategy/prog', title: 'Progmatic Game' },
  { id: 'evo', path: '/strategy/evo', title: 'Evolution Game' },
  { id: 'type_b', path: '/strategy/type-b', title: 'Type-B: Detailed Analysis' },
  { id: 'type_c', path: '/strategy/type-c', title: 'Type-C: Custom Filter' },
] as const;

export type StrategyId = (typeof STRATEGY_PAGES)[number]['id'];

export function isStrategyId(value: string): value is StrategyId {
  return STRATEGY_PAGES.some((page) => page.id === value);
}

export function pageOf(id: StrategyId) {
  return STRATEGY_PAGES.find((page) => page.id === id)!;
}

// An absolute http(s) address, trimmed; null for anything else.
export function checkLaunchUrl(input: string): string | null {
  const trimmed = input.trim();
  try {
    const url = new URL(trimmed);
    return (url.protocol === 'http:' || url.protocol === 'https:') && url.host !== '' ? trimmed : null;
  } catch {
    return null;
  }
}

export function launchUrl(): string {
  const stored = localStorage.getItem(LAUNCH_URL_KEY);
  return stored !== null && checkLaunchUrl(stored) !== null ? stored : DEFAULT_LAUNCH_URL;
}

export function startStrategy(): StrategyId {
  const stored = localStorage.getItem(START_STRATEGY_KEY) ?? '';
  return isStrategyId(stored) ? stored : DEFAULT_START_STRATEGY;
}

export function saveSettings(url: string, strategy: StrategyId): void {
  localStorage.setItem(LAUNCH_URL_KEY, url);
  localStorage.setItem(START_STRATEGY_KEY, strategy);
}
