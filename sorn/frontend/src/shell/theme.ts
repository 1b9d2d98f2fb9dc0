// The theme: a stored choice ("light", "dark", "system"; absent is "system")
// and the class "dark" on the root element. public/js/theme-init.js applies
// the same rule before the page is drawn.
export type ThemeChoice = 'light' | 'dark' | 'system';

export const THEME_KEY = 'cdp-theme';
const DARK_QUERY = '(prefers-color-scheme: dark)';

export function systemPrefersDark(): boolean {
  return window.matchMedia(DARK_QUERY).matches;
}

// Absent is "system"; a text other than the three choices counts as light.
export function storedTheme(): ThemeChoice {
  const stored = localStorage.getItem(THEME_KEY);
  if (stored === null) return 'system';
  return stored === 'dark' || stored === 'system' ? stored : 'light';
}

// Any text other than "dark" and "system" counts as light.
export function themeIsDark(theme: string, prefersDark: boolean): boolean {
  return theme === 'dark' || (theme === 'system' && prefersDark);
}

export function applyTheme(theme: string): void {
  document.documentElement.classList.toggle('dark', themeIsDark(theme, systemPrefersDark()));
}

export function setTheme(theme: string): void {
  localStorage.setItem(THEME_KEY, theme);
  applyTheme(theme);
}

let watching = false;

// Follows the system setting while the stored choice is "system".
export function watchSystemTheme(): void {
  if (watching) return;
  watching = true;
  window.matchMedia(DARK_QUERY).addEventListener('change', () => {
    if (storedTheme() === 'system') applyTheme('system');
  });
}
