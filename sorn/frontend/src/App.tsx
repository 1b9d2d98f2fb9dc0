// The root component: routes, the root redirect, the not-found view and the
// App Settings dialog (Ctrl+, anywhere).
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { SettingsDialog, type SettingsValues } from './components/SettingsDialog';
import { StrategyEvo, StrategyProg, StrategyTypeB, StrategyTypeC } from './pages/StrategyPages';
import type { NativeInterop } from './services/nativeInterop';
import { ShellContext, type Shell } from './shell/context';
import { isRootPath, navigate, usePath } from './shell/router';
import { launchUrl as storedLaunchUrl, pageOf, saveSettings, startStrategy } from './shell/settings';
import { setTheme, storedTheme } from './shell/theme';

const ROUTES: Record<string, () => preact.JSX.Element> = {
  '/strategy/prog': StrategyProg,
  '/strategy/evo': StrategyEvo,
  '/strategy/type-b': StrategyTypeB,
  '/strategy/type-c': StrategyTypeC,
};

export function App({ interop }: { interop: NativeInterop }) {
  const path = usePath();
  const [launchUrl, setLaunchUrl] = useState(storedLaunchUrl);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const settingsOpener = useRef<HTMLElement | null>(null);
  const settingsOpenNow = useRef(false);

  useEffect(() => {
    if (isRootPath(path)) navigate(pageOf(startStrategy()).path, { replace: true });
  }, [path]);

  const shell = useMemo<Shell>(
    () => ({
      interop,
      launchUrl,
      openSettings(opener) {
        if (settingsOpenNow.current) return;
        settingsOpenNow.current = true;
        settingsOpener.current = opener ?? (document.activeElement as HTMLElement | null);
        setSettingsOpen(true);
      },
    }),
    [interop, launchUrl],
  );

  // Bound as soon as the page is drawn, so an early Ctrl+, is not lost.
  useLayoutEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.ctrlKey && !event.altKey && !event.metaKey && event.key === ',') {
        event.preventDefault();
        shell.openSettings(document.activeElement as HTMLElement | null);
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [shell]);

  const closeSettings = () => {
    settingsOpenNow.current = false;
    setSettingsOpen(false);
  };

  // Focus goes back in the commit that removes the dialog, so the next key
  // already reaches what opened it (unless a page change took that away).
  useLayoutEffect(() => {
    if (settingsOpen) return;
    const opener = settingsOpener.current;
    settingsOpener.current = null;
    if (opener?.isConnected) opener.focus();
  }, [settingsOpen]);

  const save = (values: SettingsValues) => {
    const startChanged = values.startStrategy !== startStrategy();
    saveSettings(values.launchUrl, values.startStrategy);
    setTheme(values.theme);
    setLaunchUrl(values.launchUrl);
    closeSettings();
    // With no menu between pages, the start strategy is how the user gets
    // to another page.
    if (startChanged) navigate('/');
  };

  const Page = ROUTES[path];
  return (
    <ShellContext.Provider value={shell}>
      {Page ? <Page key={path} /> : isRootPath(path) ? null : <NotFound />}
      {settingsOpen && (
        <SettingsDialog
          initial={{ launchUrl, startStrategy: startStrategy(), theme: storedTheme() }}
          onSave={save}
          onCancel={closeSettings}
        />
      )}
    </ShellContext.Provider>
  );
}

function NotFound() {
  useEffect(() => {
    document.title = 'Not found';
    return () => {
      document.title = 'Sorn';
    };
  }, []);
  return (
    <main class="p-10">
      <p role="alert">Sorry, there's nothing at this address.</p>
    </main>
  );
}
