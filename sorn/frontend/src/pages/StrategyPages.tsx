// The four strategy pages, one per route.
import { pageOf } from '../shell/settings';
import { AnalysisStrategyPage } from './AnalysisStrategyPage';
import { GameStrategyPage } from './GameStrategyPage';

export function StrategyProg() {
  return <GameStrategyPage strategyId="prog" title={pageOf('prog').title} />;
}

export function StrategyEvo() {
  return <GameStrategyPage strategyId="evo" title={pageOf('evo').title} />;
}

export function StrategyTypeB() {
  return <AnalysisStrategyPage strategyId="type_b" title={pageOf('type_b').title} />;
}

export function StrategyTypeC() {
  return <AnalysisStrategyPage strategyId="type_c" title={pageOf('type_c').title} />;
}
