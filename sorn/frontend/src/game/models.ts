// The game pages' view models, read from parse-result data member by member.
// Readers check each JSON kind and never coerce: a member of another kind
// than the one read throws a KindError.

export class KindError extends Error {}

export type JsonObject = Record<string, unknown>;

export function isObject(v: unknown): v is JsonObject {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

function kindOf(v: unknown): string {
  return v === null ? 'null' : Array.isArray(v) ? 'array' : typeof v;
}

function mismatch(key: string, what: string, v: unknown): never {
  throw new KindError(`${key}: expected ${what}, found ${kindOf(v)}`);
}

function member(o: JsonObject, key: string): unknown {
  return Object.prototype.hasOwnProperty.call(o, key) ? o[key] : undefined;
}

export function asObject(v: unknown, key: string): JsonObject {
  return isObject(v) ? v : mismatch(key, 'an object', v);
}

// Absent and null read as none.
export function optText(o: JsonObject, key: string): string | undefined {
  const v = member(o, key);
  if (v === undefined || v === null) return undefined;
  return typeof v === 'string' ? v : mismatch(key, 'a string', v);
}

export function textOr(o: JsonObject, key: string, fallback = ''): string {
  return optText(o, key) ?? fallback;
}

export function boolOr(o: JsonObject, key: string, fallback = false): boolean {
  const v = member(o, key);
  if (v === undefined || v === null) return fallback;
  return typeof v === 'boolean' ? v : mismatch(key, 'a boolean', v);
}

export function intOr(o: JsonObject, key: string, fallback = 0): number {
  const v = member(o, key);
  if (v === undefined || v === null) return fallback;
  return Number.isInteger(v) ? (v as number) : mismatch(key, 'an integer', v);
}

// The member when it is an array; none for anything else.
export function arrayMember(o: JsonObject, key: string): unknown[] | undefined {
  const v = member(o, key);
  return Array.isArray(v) ? v : undefined;
}

export function objectMember(o: JsonObject, key: string): JsonObject | undefined {
  const v = member(o, key);
  return isObject(v) ? v : undefined;
}

export function hasMember(o: JsonObject, key: string): boolean {
  return member(o, key) !== undefined;
}

export interface StatisticData {
  bigRoad: string[][];
  beadPlate: string[][];
  shoe: string;
  seq: number;
}

export interface TableInfo {
  key: string;
  name: string;
  tableId?: string;
  vtId?: string;
  active: boolean;
  statistic?: StatisticData;
}

export interface ShoeSummary {
  totalGames: number;
  playerWinCounter: number;
  bankerWinCounter: number;
  tieCounter: number;
  playerPairCounter: number;
  bankerPairCounter: number;
}

export interface GameSignalState {
  tableId: string;
  gameId: string;
  gameValue?: string;
  timerValue?: string;
  betsOpenReceived: boolean;
  betsClosingSoonReceived: boolean;
  betsClosedReceived: boolean;
  gameResultValue?: string;
  lastSeq: number;
  createdAt: string;
  updatedAt: string;
  dealingStarted: boolean;
  playerCards: string[];
  bankerCards: string[];
  playerTotal: number;
  bankerTotal: number;
}

export function isComplete(g: GameSignalState): boolean {
  return (
    !!g.gameValue &&
    !!g.timerValue &&
    g.betsOpenReceived &&
    g.betsClosingSoonReceived &&
    g.betsClosedReceived &&
    !!g.gameResultValue
  );
}

function cards(o: JsonObject, key: string): string[] {
  const v = member(o, key);
  if (v === undefined || v === null) return [];
  if (!Array.isArray(v)) mismatch(key, 'an array', v);
  const out: string[] = [];
  for (const card of v) {
    if (typeof card !== 'string') mismatch(key, 'a string', card);
    if (card !== '') out.push(card);
  }
  return out;
}

export function readGameSignalState(v: unknown): GameSignalState {
  const o = asObject(v, 'table_games');
  return {
    tableId: textOr(o, 'table_id'),
    gameId: textOr(o, 'game_id'),
    gameValue: optText(o, 'game_value'),
    timerValue: optText(o, 'timer_value'),
    betsOpenReceived: boolOr(o, 'betsopen_received'),
    betsClosingSoonReceived: boolOr(o, 'betsclosingsoon_received'),
    betsClosedReceived: boolOr(o, 'betsclosed_received'),
    gameResultValue: optText(o, 'gameresult_value'),
    lastSeq: intOr(o, 'last_seq'),
    createdAt: textOr(o, 'created_at'),
    updatedAt: textOr(o, 'updated_at'),
    dealingStarted: boolOr(o, 'dealing_started'),
    playerCards: cards(o, 'player_cards'),
    bankerCards: cards(o, 'banker_cards'),
    playerTotal: intOr(o, 'player_total'),
    bankerTotal: intOr(o, 'banker_total'),
  };
}

export function readShoeSummary(o: JsonObject): ShoeSummary {
  return {
    totalGames: intOr(o, 'total_games'),
    playerWinCounter: intOr(o, 'player_win_counter'),
    bankerWinCounter: intOr(o, 'banker_win_counter'),
    tieCounter: intOr(o, 'tie_counter'),
    playerPairCounter: intOr(o, 'player_pair_counter'),
    bankerPairCounter: intOr(o, 'banker_pair_counter'),
  };
}

// A column that is not an array is empty; a null cell is an empty text.
function road(o: JsonObject, key: string): string[][] {
  const columns = arrayMember(o, key) ?? [];
  return columns.map((column) =>
    Array.isArray(column)
      ? column.map((cell) => (cell === null ? '' : typeof cell === 'string' ? cell : mismatch(key, 'a string', cell)))
      : [],
  );
}

export function readStatisticData(o: JsonObject): StatisticData {
  return { bigRoad: road(o, 'big_road'), beadPlate: road(o, 'bead_plate'), shoe: textOr(o, 'shoe'), seq: intOr(o, 'seq') };
}
