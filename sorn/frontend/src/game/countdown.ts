// Betting countdowns of the table cards, keyed "{table id}_{game id}".
import type { GameSignalState } from './models';

export function countdownKey(tableId: string, gameId: string): string {
  return `${tableId}_${gameId}`;
}

// A decimal 32-bit integer above 0, or none.
export function positiveSeconds(text: string): number | undefined {
  if (!/^\s*[+-]?\d+\s*$/.test(text)) return undefined;
  const n = Number(text.trim());
  return n > 0 && n <= 2147483647 ? n : undefined;
}

export class Countdowns {
  readonly remaining = new Map<string, number>();
  private readonly prevTimer = new Map<string, string | undefined>();
  private readonly prevClosed = new Map<string, boolean>();

  // Called whenever the inputs are set.
  update(history: ReadonlyMap<string, readonly GameSignalState[]>) {
    for (const [tableId, games] of history) {
      const g = games[games.length - 1];
      if (!g) continue;
      const key = countdownKey(tableId, g.gameId);
      const timer = g.timerValue;
      if (timer !== undefined && timer !== this.prevTimer.get(key)) {
        const n = positiveSeconds(timer);
        if (n !== undefined) this.remaining.set(key, n);
      }
      this.prevTimer.set(key, timer);
      if (g.betsClosedReceived && !(this.prevClosed.get(key) ?? false)) this.remaining.delete(key);
      this.prevClosed.set(key, g.betsClosedReceived);
    }
  }

  // One second passes; true when a countdown changed.
  tick(): boolean {
    let changed = false;
    for (const [key, value] of [...this.remaining]) {
      if (value <= 0) continue;
      changed = true;
      if (value - 1 <= 0) this.remaining.delete(key);
      else this.remaining.set(key, value - 1);
    }
    return changed;
  }

  counting(key: string): number | undefined {
    const n = this.remaining.get(key);
    return n !== undefined && n > 0 ? n : undefined;
  }
}
