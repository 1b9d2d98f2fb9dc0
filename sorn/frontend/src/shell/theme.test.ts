import { describe, expect, it } from 'vitest';
import { storedTheme, THEME_KEY, themeIsDark } from './theme';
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

describe('stored theme', () => {
  it.each([
    [null, 'system'],
    ['system', 'system'],
    ['dark', 'dark'],
    ['light', 'light'],
    ['blue', 'light'],
    ['Dark', 'light'],
    ['', 'light'],
  ])('%j reads as %j', (stored, choice) => {
    if (stored === null) localStorage.removeItem(THEME_KEY);
    else localStorage.setItem(THEME_KEY, stored);
    expect(storedTheme()).toBe(choice);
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
