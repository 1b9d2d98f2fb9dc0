// The four strategy pages, one per route.
import { pageOf } from '../shell/settings';
import { GameStrategyPage } from './GameStrategyPage';

export function StrategyProg() {
  return <GameStrategyPage strategyId="prog" title={pageOf('prog').title} />;
}

export function StrategyEvo() {
  return <GameStrategyPage strategyId="evo" title={pageOf('evo').title} />;
}

export { StrategyTypeB } from './typeB/StrategyTypeB';
export { StrategyTypeC } from './typeC/StrategyTypeC';
