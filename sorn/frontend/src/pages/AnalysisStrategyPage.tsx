// The frame of the two analysis pages: header, a main column and a side
// column whose option panel appears once the page's strategy is active (it
// must never show or save the options of the strategy before). Each page
// makes its strategy active in its own start sequence.
import type { ComponentChildren } from 'preact';
import { AppSettingsButton } from '../components/AppSettingsButton';
import { StrategyHeader } from '../components/StrategyHeader';
import { StrategyOptionPanel } from '../components/StrategyOptionPanel';
import { useShell } from '../shell/context';

export interface AnalysisStrategyPageProps {
  strategyId: string;
  title: string;
  strategyReady: boolean;
  onConnectionChanged?: (connected: boolean, cdpPort: number | undefined) => void;
  children?: ComponentChildren;
  // Below the App Settings button.
  side?: ComponentChildren;
}

export function AnalysisStrategyPage({ strategyId, title, strategyReady, onConnectionChanged, children, side }: AnalysisStrategyPageProps) {
  const { launchUrl } = useShell();
  return (
    <div class="min-h-screen bg-gray-100 dark:bg-gray-900">
      <StrategyHeader title={title} defaultUrl={launchUrl} onConnectionChanged={onConnectionChanged} />
      <main class="p-4">
        <div class="grid grid-cols-1 lg:grid-cols-3 gap-4">
          <div class="lg:col-span-2 space-y-4">{children}</div>
          <div class="space-y-4">
            {strategyReady && <StrategyOptionPanel strategyId={strategyId} />}
            <AppSettingsButton />
            {side}
          </div>
        </div>
      </main>
    </div>
  );
}
