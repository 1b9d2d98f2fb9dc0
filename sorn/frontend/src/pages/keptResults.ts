// The analysis pages keep the newest results first and draw only the front.
export const KEPT_RESULTS = 100;
export const DRAWN_RESULTS = 30;

export function prependCapped<T>(list: readonly T[], item: T, cap: number): T[] {
  const next = [item, ...list];
  if (next.length > cap) next.length = cap;
  return next;
}
