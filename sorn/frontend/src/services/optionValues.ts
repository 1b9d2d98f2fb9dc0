// How the option editor reads a value of the option map for display and what
// an edit stores. Values are JSON values; a missing key reads as null.

export function asText(value: unknown): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  return JSON.stringify(value);
}

const DECIMAL = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/;

// A decimal text as a number; null when it is not one.
function parseDecimal(text: string): number | null {
  const trimmed = text.trim();
  return DECIMAL.test(trimmed) ? Number(trimmed) : null;
}

export function asNumber(value: unknown): number {
  if (typeof value === 'number') return Number.isFinite(value) ? value : 0;
  if (typeof value === 'string') return parseDecimal(value) ?? 0;
  return 0;
}

export function asFlag(value: unknown): boolean {
  if (typeof value === 'boolean') return value;
  if (typeof value === 'string') {
    const word = value.trim().toLowerCase();
    return word === 'true';
  }
  return false;
}

export function splitTags(text: string): string[] {
  return text
    .split(',')
    .map((piece) => piece.trim())
    .filter((piece) => piece !== '');
}

export function asTags(value: unknown): string[] {
  if (Array.isArray(value)) return value.map((item) => (item === null ? '' : typeof item === 'string' ? item : JSON.stringify(item)));
  if (typeof value === 'string') return splitTags(value);
  return [];
}

// What a number or range input stores: its text as a number, 0 when empty or
// not a number.
export function numberInput(text: string): number {
  return parseDecimal(text) ?? 0;
}
