// The four strategy pages, one per route.
import { EVO_PAGE, GameStrategy, PROG_PAGE } from './game/GameStrategy';

export function StrategyProg() {
  return <GameStrategy config={PROG_PAGE} />;
}

export function StrategyEvo() {
  return <GameStrategy config={EVO_PAGE} />;
}

export { StrategyTypeB } from './typeB/StrategyTypeB';
export { StrategyTypeC } from './typeC/StrategyTypeC';
