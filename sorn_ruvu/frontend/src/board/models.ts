// Records of the board page: one table, and the engine's and pattern
// service's records as the page keeps them.

export type Road = string[][];

export interface TableInfo {
  tid: string;
  title: string;
  tvid?: string;
  gameId: string;
  gameNo: string;
  betsOpen: boolean;
  betsClosingSoon: boolean;
  betsClosed: boolean;
  isShuffling: boolean;
  gameResult: string;
  shoe: string;
  beadPlate?: Road;
  bigRoad?: Road;
}

export function newTable(tid: string, title: string, tvid?: string): TableInfo {
  return {
    tid,
    title,
    tvid,
    gameId: '',
    gameNo: '',
    betsOpen: false,
    betsClosingSoon: false,
    betsClosed: false,
    isShuffling: false,
    gameResult: '',
    shoe: '',
  };
}

export interface PatternItem {
  pattCode: string;
  pattName: string;
  pattern: string;
  pickLevel: number;
  betRow: number;
}

export interface PatternStepResult {
  pattCode: string;
  dStep: number;
  pendingBet: string | null;
  isPick: boolean;
  pickDisplayStep: number;
  lastResult: boolean | null;
}

export interface PatternStats {
  pattCode: string;
  pattName: string;
  pickCount: number;
  winCount: number;
  loseCount: number;
}

export interface StepStatsEntry {
  winCount: number;
  drawCount: number;
  loseCount: number;
}

export interface PatternStepStatsResult {
  pattCode: string;
  pattName: string;
  maxSteps: number;
  steps: Map<string, StepStatsEntry>;
}

export interface ChunkCandidates {
  tid: string;
  a: string;
  aCount: number;
  b: string;
  bCount: number;
}

// What get_pattern_service tells (never the password itself).
export interface PatternServiceInfo {
  url: string;
  user: string;
  hasPassword: boolean;
  sessionOnly: boolean;
}
