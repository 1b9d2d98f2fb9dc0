import { describe, expect, it } from 'vitest';
import { Decimal, formatAmount, formatMoney } from './decimal';

describe('Decimal', () => {
  it.each([
    ['1000000', '1000000'],
    ['-0.50', '-0.50'],
    ['1.5e3', '1500'],
    ['12e-2', '0.12'],
    ['0.1', '0.1'],
  ])('reads %s exactly', (text, shown) => {
    expect(Decimal.parse(text).toString()).toBe(shown);
  });

  it('subtracts without rounding and cuts toward zero', () => {
    const diff = Decimal.parse('0.3').minus(Decimal.parse('0.1'));
    expect(diff.toString()).toBe('0.2');
    expect(Decimal.parse('-1234.99').truncate()).toBe(-1234n);
    expect(Decimal.parse('-0.5').truncate()).toBe(0n);
    expect(Decimal.parse('-0.5').sign()).toBe(-1);
  });
});

describe('formatAmount', () => {
  it.each([
    [0n, 'en-US', '0'],
    [999n, 'en-US', '999'],
    [1000n, 'en-US', '1,000'],
    [-1234567n, 'en-US', '-1,234,567'],
    [1234567n, 'de-DE', '1.234.567'],
    [9223372036854775807n, 'en-US', '9,223,372,036,854,775,807'],
  ])('%s in %s reads %s', (amount, locale, text) => {
    expect(formatAmount(amount, locale)).toBe(text);
  });

  it('cuts money toward zero before formatting', () => {
    expect(formatMoney(Decimal.parse('-1999.9'), 'en-US')).toBe('-1,999');
    expect(formatMoney(Decimal.parse('-0.4'), 'en-US')).toBe('0');
  });
});
