// How the console names sockets and targets in its rows and log lines.
import type { AttachedTargetInfo, UnifiedWsRegistryEntry } from '../../services/models';

export function firstEight(text: string): string {
  return text.slice(0, 8);
}

export function shortTargetId(targetId: string): string {
  return targetId.length <= 8 ? targetId : `${targetId.slice(0, 8)}...`;
}

export function displayName(target: AttachedTargetInfo): string {
  const prefix = `[${target.targetType}] `;
  if (target.title !== '') return prefix + target.title;
  return prefix + (target.url.length > 40 ? `${target.url.slice(0, 40)}...` : target.url);
}

export function isOpen(entry: UnifiedWsRegistryEntry): boolean {
  return entry.readyState === 1;
}

export function sameSocket(a: UnifiedWsRegistryEntry, b: UnifiedWsRegistryEntry): boolean {
  return a.targetId === b.targetId && a.requestId === b.requestId;
}

// The socket to select after a refresh: the current one when it came back,
// else the first open one, else the first.
export function chooseSocket(
  entries: readonly UnifiedWsRegistryEntry[],
  current: UnifiedWsRegistryEntry | undefined,
): { entry?: UnifiedWsRegistryEntry; why: 'kept' | 'open' | 'first' | 'none' } {
  if (current && entries.some((e) => sameSocket(e, current))) return { entry: current, why: 'kept' };
  const open = entries.find(isOpen);
  if (open) return { entry: open, why: 'open' };
  if (entries.length > 0) return { entry: entries[0], why: 'first' };
  return { why: 'none' };
}

// The click target after a refresh: kept while listed, else the first page
// target; with no page target the selection stays as it was.
export function chooseClickTarget(targets: readonly AttachedTargetInfo[], current: string): { id: string; auto: boolean } {
  if (current !== '' && targets.some((t) => t.targetId === current)) return { id: current, auto: false };
  const page = targets.find((t) => t.targetType === 'page');
  return page ? { id: page.targetId, auto: true } : { id: current, auto: false };
}
