// The game pages' option drawer: an overlay that closes it on a click, and a
// panel on the right edge with the strategy's options. Escape closes it too;
// focus returns to what opened it.
import type { ComponentChildren } from 'preact';
import { useLayoutEffect, useRef } from 'preact/hooks';
import { useEscape } from '../shell/useEscape';
import { AppSettingsButton } from './AppSettingsButton';

export interface OptionDrawerProps {
  onClose: () => void;
  children: ComponentChildren;
}

export function OptionDrawer({ onClose, children }: OptionDrawerProps) {
  const closeButton = useRef<HTMLButtonElement>(null);
  // In the commit, so keys pressed once the drawer shows already reach it.
  useLayoutEffect(() => {
    const opener = document.activeElement as HTMLElement | null;
    closeButton.current?.focus();
    return () => opener?.focus();
  }, []);
  // While the settings dialog is open it takes Escape itself.
  useEscape(true, () => {
    if (!document.querySelector('[role=dialog]')) onClose();
  });

  return (
    <>
      <div class="fixed inset-0 z-40" onClick={onClose}>
        <div class="absolute inset-0 bg-black/50"></div>
      </div>
      <aside
        aria-label="Strategy Options"
        class="fixed right-0 top-0 h-full w-120 max-w-full overflow-y-auto z-40 bg-gray-50 dark:bg-gray-900 shadow-lg p-4 flex flex-col gap-4"
      >
        <div class="flex items-center justify-between">
          <h2 class="text-lg font-semibold text-gray-800 dark:text-white">Strategy Options</h2>
          <button
            ref={closeButton}
            type="button"
            class="p-1.5 text-gray-500 dark:text-gray-400 hover:text-gray-700 dark:hover:text-gray-200"
            title="Close"
            aria-label="Close"
            onClick={onClose}
          >
            <svg class="w-5 h-5" fill="none" stroke="currentColor" stroke-width="2" viewBox="0 0 24 24" aria-hidden="true">
              <path stroke-linecap="round" stroke-linejoin="round" d="M6 18L18 6M6 6l12 12" />
            </svg>
          </button>
        </div>
        {children}
        <div class="mt-auto">
          <AppSettingsButton />
        </div>
      </aside>
    </>
  );
}
