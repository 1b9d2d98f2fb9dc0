// The bar on top of every strategy page: title, connection state, the button
// that launches or closes Chrome, and the options button. It asks for the
// status once when created and polls nothing.
import { useEffect, useState } from 'preact/hooks';
import { useShell } from '../shell/context';
import { messageOf } from '../shell/errors';
import { useAlive } from '../shell/useAlive';

export interface StrategyHeaderProps {
  title?: string;
  onOptionsClick?: () => void;
  defaultUrl?: string;
  onConnectionChanged?: (connected: boolean, cdpPort: number | undefined) => void | Promise<void>;
}

export function StrategyHeader({ title = 'Strategy', onOptionsClick, defaultUrl = '', onConnectionChanged }: StrategyHeaderProps) {
  const { interop } = useShell();
  const alive = useAlive();
  const [connected, setConnected] = useState(false);
  const [cdpPort, setCdpPort] = useState<number | undefined>(undefined);
  const [launching, setLaunching] = useState(false);

  const logError = (text: string, error: unknown) => {
    interop.log('error', text + messageOf(error)).catch(() => {});
  };

  useEffect(() => {
    (async () => {
      try {
        const status = await interop.getConnectionStatus();
        if (!alive.current) return;
        setConnected(status.connected);
        setCdpPort(status.cdpPort);
        // The header starts disconnected: only a connected reply is a change.
        if (status.connected) await onConnectionChanged?.(true, status.cdpPort);
      } catch (error) {
        if (!alive.current) return;
        setConnected(false);
        setCdpPort(undefined);
        logError('Failed to get connection status: ', error);
      }
    })();
  }, []);

  const launch = async () => {
    setLaunching(true);
    try {
      const result = await interop.launchChrome(defaultUrl);
      if (!alive.current) return;
      if (result.success) {
        setConnected(true);
        setCdpPort(result.cdpPort);
        await onConnectionChanged?.(true, result.cdpPort);
      }
    } catch (error) {
      if (alive.current) logError('Failed to launch Chrome: ', error);
    } finally {
      if (alive.current) setLaunching(false);
    }
  };

  const close = async () => {
    try {
      await interop.closeChrome();
      if (!alive.current) return;
      setConnected(false);
      setCdpPort(undefined);
      await onConnectionChanged?.(false, undefined);
    } catch (error) {
      if (alive.current) logError('Failed to close Chrome: ', error);
    }
  };

  return (
    <header class="bg-white dark:bg-gray-800 shadow-sm border-b border-gray-200 dark:border-gray-700 px-4 py-2">
      <div class="flex items-center justify-between">
        <div class="flex items-center space-x-4">
          <h1 class="text-lg font-bold text-gray-800 dark:text-white">{title}</h1>
        </div>
        <div class="flex items-center space-x-3">
          <div class="flex items-center space-x-2" data-testid="connection">
            <span class={'w-2.5 h-2.5 rounded-full ' + (connected ? 'bg-green-500' : 'bg-gray-400')}></span>
            <span class={'text-xs ' + (connected ? 'text-green-600 dark:text-green-400' : 'text-gray-500 dark:text-gray-400')}>
              {connected ? <span>CDP: {cdpPort}</span> : <span>Disconnected</span>}
            </span>
          </div>
          {connected ? (
            <button
              type="button"
              class="px-3 py-1.5 bg-red-500 text-white text-xs rounded hover:bg-red-600 transition-colors"
              onClick={close}
            >
              Close Chrome
            </button>
          ) : (
            <button
              type="button"
              class="px-3 py-1.5 bg-blue-500 text-white text-xs rounded hover:bg-blue-600 transition-colors disabled:opacity-50"
              disabled={launching}
              onClick={launch}
            >
              {launching ? 'Launching...' : 'Launch Chrome'}
            </button>
          )}
          <div class="w-px h-6 bg-gray-300 dark:bg-gray-600"></div>
          <button
            type="button"
            class="p-1.5 text-gray-500 dark:text-gray-400 hover:text-gray-700 dark:hover:text-gray-200 transition-colors"
            title="Options"
            aria-label="Options"
            onClick={() => onOptionsClick?.()}
          >
            <GearIcon />
          </button>
        </div>
      </div>
    </header>
  );
}

function GearIcon() {
  return (
    <svg class="w-5 h-5" fill="none" stroke="currentColor" stroke-width="2" viewBox="0 0 24 24" aria-hidden="true">
      <path
        stroke-linecap="round"
        stroke-linejoin="round"
        d="M10.325 4.317c.426-1.756 2.924-1.756 3.35 0a1.724 1.724 0 002.573 1.066c1.543-.94 3.31.826 2.37 2.37a1.724 1.724 0 001.065 2.572c1.756.426 1.756 2.924 0 3.35a1.724 1.724 0 00-1.066 2.573c.94 1.543-.826 3.31-2.37 2.37a1.724 1.724 0 00-2.572 1.065c-.426 1.756-2.924 1.756-3.35 0a1.724 1.724 0 00-2.573-1.066c-1.543.94-3.31-.826-2.37-2.37a1.724 1.724 0 00-1.065-2.572c-1.756-.426-1.756-2.924 0-3.35a1.724 1.724 0 001.066-2.573c-.94-1.543.826-3.31 2.37-2.37.996.608 2.296.07 2.572-1.065z"
      />
      <path stroke-linecap="round" stroke-linejoin="round" d="M15 12a3 3 0 11-6 0 3 3 0 016 0z" />
    </svg>
  );
}
