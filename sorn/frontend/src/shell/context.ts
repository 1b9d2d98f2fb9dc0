// What the shell hands every page and component.
import { createContext } from 'preact';
import { useContext } from 'preact/hooks';
import type { NativeInterop } from '../services/nativeInterop';

export interface Shell {
  interop: NativeInterop;
  launchUrl: string;
  // Opens the App Settings dialog; focus returns to `opener` when it closes.
  openSettings(opener?: HTMLElement | null): void;
}

export const ShellContext = createContext<Shell | null>(null);

export function useShell(): Shell {
  const shell = useContext(ShellContext);
  if (!shell) throw new Error('useShell outside the shell');
  return shell;
}
