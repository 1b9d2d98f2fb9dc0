import { describe, expect, it } from 'vitest';
import { themeIsDark } from './theme';
import { checkLaunchUrl } from './settings';

describe('theme', () => {
  it.each([
    ['dark', false, true],
    ['dark', true, true],
    ['light', true, false],
    ['system', true, true],
    ['system', false, false],
    ['Dark', true, false],
    ['', true, false],
  ])('%j with the system dark=%s is dark=%s', (theme, prefersDark, dark) => {
    expect(themeIsDark(theme, prefersDark)).toBe(dark);
  });
});

describe('launch URL', () => {
  it.each([
    ['  http://localhost:8888  ', 'http://localhost:8888'],
    ['https://example.com/lobby?a=1', 'https://example.com/lobby?a=1'],
    ['ftp://example.com', null],
    ['javascript:alert(1)', null],
    ['localhost:8888', null],
    ['/relative', null],
    ['http://', null],
    ['', null],
  ])('%j -> %j', (input, stored) => {
    expect(checkLaunchUrl(input)).toBe(stored);
  });
});
