// The error banner of the start page: shown on an unhandled error, hidden
// again by its dismiss mark.
export function installErrorBanner(doc: Document, win: Window): void {
  const banner = doc.getElementById('error-ui');
  if (!banner) return;
  const show = () => {
    banner.style.display = 'block';
  };
  win.addEventListener('error', show);
  win.addEventListener('unhandledrejection', show);
  banner.querySelector('.dismiss')?.addEventListener('click', () => {
    banner.style.display = 'none';
  });
}
