import { describe, expect, it } from 'vitest';
import { asFlag, asNumber, asTags, asText, numberInput, splitTags } from './optionValues';

describe('option value readings', () => {
  it.each([
    [null, '', 0, false, []],
    [undefined, '', 0, false, []],
    ['abc', 'abc', 0, false, ['abc']],
    [' 12.5 ', ' 12.5 ', 12.5, false, ['12.5']],
    [9001, '9001', 9001, false, []],
    [0.5, '0.5', 0.5, false, []],
    [true, 'true', 0, true, []],
    [' TRUE ', ' TRUE ', 0, true, ['TRUE']],
    ['False', 'False', 0, false, ['False']],
    [['a', null, 'b'], '["a",null,"b"]', 0, false, ['a', '', 'b']],
    [{ k: 1 }, '{"k":1}', 0, false, []],
    ['id, type,, status', 'id, type,, status', 0, false, ['id', 'type', 'status']],
  ])('%j reads as text %j, number %j, flag %j, tags %j', (value, text, number, flag, tags) => {
    expect(asText(value)).toBe(text);
    expect(asNumber(value)).toBe(number);
    expect(asFlag(value)).toBe(flag);
    expect(asTags(value)).toEqual(tags);
  });

  it('stores number inputs as numbers, 0 for empty or junk', () => {
    expect([numberInput('25'), numberInput(''), numberInput('1e3'), numberInput('abc'), numberInput('-0.5')]).toEqual([25, 0, 1000, 0, -0.5]);
  });

  it('splits a tag input at commas, trimmed, empty pieces dropped', () => {
    expect(splitTags(' id ,  type ,, status ,')).toEqual(['id', 'type', 'status']);
  });
});
