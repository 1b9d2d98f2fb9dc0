// The frame of the two analysis pages: header, a main column and a side
// column whose option panel appears once the page's strategy is active (it
// must never show or save the options of the strategy before).
import type { ComponentChildren } from 'preact';
import { AppSettingsButton } from '../components/AppSettingsButton';
import { StrategyHeader } from '../components/StrategyHeader';
import { StrategyOptionPanel } from '../components/StrategyOptionPanel';
import { useShell } from '../shell/context';
import { useParseStrategy } from '../shell/useParseStrategy';

export interface AnalysisStrategyPageProps {
  strategyId: string;
  title: string;
  onConnectionChanged?: (connected: boolean, cdpPort: number | undefined) => void;
  children?: ComponentChildren;
}

export function AnalysisStrategyPage({ strategyId, title, onConnectionChanged, children }: AnalysisStrategyPageProps) {
  const { launchUrl } = useShell();
  const selection = useParseStrategy(strategyId);
  return (
    <div class="min-h-screen bg-gray-100 dark:bg-gray-900">
      <StrategyHeader title={title} defaultUrl={launchUrl} onConnectionChanged={onConnectionChanged} />
      <main class="p-4">
        <div class="grid grid-cols-1 lg:grid-cols-3 gap-4">
          <div class="lg:col-span-2 space-y-4">{children}</div>
          <div class="space-y-4">
            {selection === 'selected' && <StrategyOptionPanel strategyId={strategyId} />}
            <AppSettingsButton />
          </div>
        </div>
      </main>
    </div>
  );
}
