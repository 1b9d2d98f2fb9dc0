// Class rules of the table cards and the card text rule.

export function signalClass(has: boolean): string {
  return has
    ? 'bg-green-100 dark:bg-green-900/30 text-green-800 dark:text-green-300'
    : 'bg-gray-100 dark:bg-gray-700 text-gray-400 dark:text-gray-500';
}

export function timerClass(counting: boolean, has: boolean): string {
  return counting
    ? 'bg-yellow-100 dark:bg-yellow-900/40 text-yellow-800 dark:text-yellow-300 ring-2 ring-yellow-400 dark:ring-yellow-500'
    : signalClass(has);
}

// Tailwind v4 writes the important modifier after the class.
export function resultClass(value: string | undefined): string {
  switch (value?.toLowerCase()) {
    case 'banker':
      return 'bg-red-100! dark:bg-red-900/30! text-red-800! dark:text-red-300!';
    case 'player':
      return 'bg-blue-100! dark:bg-blue-900/30! text-blue-800! dark:text-blue-300!';
    case 'tie':
      return 'bg-green-100! dark:bg-green-900/30! text-green-800! dark:text-green-300!';
    default:
      return '';
  }
}

const RANK_CLASS = 'text-gray-800 dark:text-gray-200';

export interface CardParts {
  suit: string;
  suitClass: string;
  rank: string;
  rankClass: string;
}

// Suit first (one code point), rank after; none for a text of fewer than
// two characters, which is shown unchanged.
export function cardParts(card: string): CardParts | undefined {
  const chars = [...card];
  if (chars.length < 2) return undefined;
  const suit = chars[0];
  const code = suit.codePointAt(0);
  const suitClass =
    code === 0x2665 || code === 0x2666
      ? 'text-red-600 dark:text-red-400'
      : code === 0x2660 || code === 0x2663
        ? 'text-gray-900 dark:text-gray-100'
        : RANK_CLASS;
  return { suit, suitClass, rank: chars.slice(1).join(''), rankClass: RANK_CLASS };
}

// Columns joined by "|", cells by ","; empty for no data.
export function roadHash(data: readonly (readonly string[] | undefined)[] | undefined): string {
  if (!data || data.length === 0) return '';
  return data.map((column) => (column ?? []).join(',')).join('|');
}
