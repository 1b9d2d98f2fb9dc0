import { expect, it } from 'vitest';
import { splitList } from './splitList';

it.each([
  [' id ,, type , ,', ['id', 'type']],
  [', ,  ,', []],
  ['', []],
  ['b, a, b', ['b', 'a', 'b']],
  ['two words, x', ['two words', 'x']],
  ['\tid\n,type', ['id', 'type']],
])('splits %j', (text, list) => expect(splitList(text)).toEqual(list));
