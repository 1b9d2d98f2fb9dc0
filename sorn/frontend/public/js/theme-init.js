// Theme at load, before the body is drawn (the page's policy refuses inline
// scripts): dark for a stored "dark", or a stored "system" / nothing stored
// while the system prefers dark. The full rules live in src/shell/theme.ts.
(function () {
  var stored = null;
  try {
    stored = localStorage.getItem('cdp-theme');
  } catch (e) {}
  var prefersDark = window.matchMedia('(prefers-color-scheme: dark)').matches;
  if (stored === 'dark' || ((stored === null || stored === 'system') && prefersDark)) {
    document.documentElement.classList.add('dark');
  }
})();
