// The four strategy pages, one per route.
import { pageOf } from '../shell/settings';
import { AnalysisStrategyPage } from './AnalysisStrategyPage';
import { EVO_PAGE, GameStrategy, PROG_PAGE } from './game/GameStrategy';

export function StrategyProg() {
  return <GameStrategy config={PROG_PAGE} />;
}

export function StrategyEvo() {
  return <GameStrategy config={EVO_PAGE} />;
}

export function StrategyTypeB() {
  return <AnalysisStrategyPage strategyId="type_b" title={pageOf('type_b').title} />;
}

export function StrategyTypeC() {
  return <AnalysisStrategyPage strategyId="type_c" title={pageOf('type_c').title} />;
}
