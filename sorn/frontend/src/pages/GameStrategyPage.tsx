// The frame of the two game pages: header with the options button, the main
// area, and the option drawer with the strategy's option panel. The page
// selects its strategy in its own start sequence.
import type { ComponentChildren } from 'preact';
import { useState } from 'preact/hooks';
import { OptionDrawer } from '../components/OptionDrawer';
import { StrategyHeader } from '../components/StrategyHeader';
import { StrategyOptionPanel } from '../components/StrategyOptionPanel';
import type { OptionValues } from '../services/nativeInterop';
import { useShell } from '../shell/context';

export interface GameStrategyPageProps {
  strategyId: string;
  title: string;
  onConnectionChanged?: (connected: boolean, cdpPort: number | undefined) => void;
  onOptionsChanged?: (values: OptionValues) => void;
  children?: ComponentChildren;
}

export function GameStrategyPage({ strategyId, title, onConnectionChanged, onOptionsChanged, children }: GameStrategyPageProps) {
  const { launchUrl } = useShell();
  const [showOptions, setShowOptions] = useState(false);
  return (
    <div class="min-h-screen bg-gray-100 dark:bg-gray-900">
      <StrategyHeader
        title={title}
        onOptionsClick={() => setShowOptions((open) => !open)}
        defaultUrl={launchUrl}
        onConnectionChanged={onConnectionChanged}
      />
      <main class="p-4 space-y-4">{children}</main>
      {showOptions && (
        <OptionDrawer onClose={() => setShowOptions(false)}>
          <StrategyOptionPanel strategyId={strategyId} onOptionsChanged={onOptionsChanged} />
        </OptionDrawer>
      )}
    </div>
  );
}
