import { useLayoutEffect } from 'preact/hooks';

// Calls `close` on Escape while `active`. Bound in the commit that shows what
// it closes: an Escape pressed as soon as that is on screen is not lost.
export function useEscape(active: boolean, close: () => void): void {
  useLayoutEffect(() => {
    if (!active) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') {
        event.preventDefault();
        close();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [active, close]);
}
