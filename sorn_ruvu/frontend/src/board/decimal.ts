// Exact decimal money values (balances, profit or loss), kept as an integer
// of units and a count of fraction digits, read from a JSON number's own
// text, never through a double.
import { JsonNumber } from './json';

export class Decimal {
  // value = units / 10^scale
  private constructor(readonly units: bigint, readonly scale: number) {}

  static readonly zero = new Decimal(0n, 0);

  static fromInteger(value: bigint): Decimal {
    return new Decimal(value, 0);
  }

  // A JSON number text: -?int(.frac)?(e[+-]?exp)?
  static parse(text: string): Decimal {
    const match = /^(-?)(\d+)(?:\.(\d+))?(?:[eE]([+-]?\d+))?$/.exec(text);
    if (!match) throw new Error(`invalid decimal \`${text}\``);
    const [, sign, whole, fraction = '', exponentText = '0'] = match;
    const exponent = Number(exponentText);
    if (!Number.isSafeInteger(exponent) || Math.abs(exponent) > 400) throw new Error(`decimal out of range \`${text}\``);
    let units = BigInt(whole + fraction);
    let scale = fraction.length - exponent;
    if (scale < 0) {
      units *= 10n ** BigInt(-scale);
      scale = 0;
    }
    return new Decimal(sign === '-' ? -units : units, scale);
  }

  static fromJson(value: JsonNumber): Decimal {
    return Decimal.parse(value.text);
  }

  private at(scale: number): bigint {
    return this.units * 10n ** BigInt(scale - this.scale);
  }

  minus(other: Decimal): Decimal {
    const scale = Math.max(this.scale, other.scale);
    return new Decimal(this.at(scale) - other.at(scale), scale);
  }

  sign(): -1 | 0 | 1 {
    return this.units > 0n ? 1 : this.units < 0n ? -1 : 0;
  }

  // Cut toward zero to a whole number.
  truncate(): bigint {
    return this.units / 10n ** BigInt(this.scale);
  }

  equals(other: Decimal): boolean {
    return this.minus(other).units === 0n;
  }

  toString(): string {
    if (this.scale === 0) return this.units.toString();
    const negative = this.units < 0n;
    const digits = (negative ? -this.units : this.units).toString().padStart(this.scale + 1, '0');
    const text = `${digits.slice(0, -this.scale)}.${digits.slice(-this.scale)}`;
    return negative ? `-${text}` : text;
  }
}

// Making a number format costs far more than the formatting: the board
// formats amounts on every card at every render, so each locale's separator
// is looked up once.
const separators = new Map<string | undefined, string>();

function groupSeparator(locale: string | undefined): string {
  let separator = separators.get(locale);
  if (separator === undefined) {
    try {
      const parts = new Intl.NumberFormat(locale, { useGrouping: true }).formatToParts(10_000_000);
      separator = parts.find((part) => part.type === 'group')?.value ?? ',';
    } catch {
      separator = ',';
    }
    separators.set(locale, separator);
  }
  return separator;
}

// "#,##0": digits grouped in threes with the culture's group separator, no
// fraction, a leading "-" for a negative amount.
export function formatAmount(amount: bigint, locale?: string): string {
  const negative = amount < 0n;
  const digits = (negative ? -amount : amount).toString();
  const separator = groupSeparator(locale ?? (typeof navigator === 'undefined' ? undefined : navigator.language));
  let out = '';
  for (let i = 0; i < digits.length; i++) {
    if (i > 0 && (digits.length - i) % 3 === 0) out += separator;
    out += digits[i];
  }
  return negative ? `-${out}` : out;
}

// Money: cut toward zero first, then formatted.
export function formatMoney(value: Decimal, locale?: string): string {
  return formatAmount(value.truncate(), locale);
}
