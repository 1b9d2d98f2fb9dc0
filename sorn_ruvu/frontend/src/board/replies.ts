// Readers of the native replies (JSON texts read with JSON.parse): a missing
// key takes its default; a reply of the wrong shape fails.
import type {
  ChunkCandidates,
  PatternItem,
  PatternServiceInfo,
  PatternStats,
  PatternStepResult,
  PatternStepStatsResult,
  StepStatsEntry,
} from './models';

type Raw = Record<string, unknown>;

function record(value: unknown, what: string): Raw {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) throw new Error(`invalid type, expected ${what}`);
  return value as Raw;
}

function list(text: string, what: string): Raw[] {
  const value: unknown = JSON.parse(text);
  if (!Array.isArray(value)) throw new Error(`invalid type, expected a list of ${what}`);
  return value.map((item) => record(item, what));
}

function str(raw: Raw, key: string): string {
  const value = raw[key];
  if (value === undefined || value === null) return '';
  if (typeof value !== 'string') throw new Error(`invalid type for \`${key}\`, expected a string`);
  return value;
}

function int(raw: Raw, key: string): number {
  const value = raw[key];
  if (value === undefined || value === null) return 0;
  if (typeof value !== 'number' || !Number.isInteger(value)) throw new Error(`invalid type for \`${key}\`, expected an integer`);
  return value;
}

function bool(raw: Raw, key: string): boolean {
  const value = raw[key];
  if (value === undefined || value === null) return false;
  if (typeof value !== 'boolean') throw new Error(`invalid type for \`${key}\`, expected a boolean`);
  return value;
}

export function readPatternItem(raw: Raw): PatternItem {
  return {
    pattCode: str(raw, 'patt_code'),
    pattName: str(raw, 'patt_name'),
    pattern: str(raw, 'pattern'),
    pickLevel: int(raw, 'pick_level'),
    betRow: int(raw, 'bet_row'),
  };
}

export interface PatternSearchResponse {
  count: number;
  patterns: PatternItem[];
}

// Null when the reply is the JSON null.
export function readPatternSearch(text: string): PatternSearchResponse | null {
  const value: unknown = JSON.parse(text);
  if (value === null) return null;
  const raw = record(value, 'a pattern search response');
  const patterns = raw.patterns;
  if (patterns !== undefined && patterns !== null && !Array.isArray(patterns)) throw new Error('invalid type for `patterns`, expected a list');
  return {
    count: int(raw, 'count'),
    patterns: (Array.isArray(patterns) ? patterns : []).map((item) => readPatternItem(record(item, 'a pattern'))),
  };
}

// The engine's pattern list: keys in its order.
export function writePatterns(patterns: PatternItem[]): string {
  return JSON.stringify(
    patterns.map((p) => ({ patt_code: p.pattCode, patt_name: p.pattName, pattern: p.pattern, pick_level: p.pickLevel, bet_row: p.betRow })),
  );
}

export function readStepResults(text: string): PatternStepResult[] {
  return list(text, 'pattern step results').map((raw) => {
    const pending = raw.pending_bet;
    const last = raw.last_result;
    return {
      pattCode: str(raw, 'patt_code'),
      dStep: int(raw, 'd_step'),
      pendingBet: typeof pending === 'string' ? pending : null,
      isPick: bool(raw, 'is_pick'),
      pickDisplayStep: int(raw, 'pick_display_step'),
      lastResult: typeof last === 'boolean' ? last : null,
    };
  });
}

export function readPatternStats(text: string): PatternStats[] {
  return list(text, 'pattern stats').map((raw) => ({
    pattCode: str(raw, 'patt_code'),
    pattName: str(raw, 'patt_name'),
    pickCount: int(raw, 'pick_count'),
    winCount: int(raw, 'win_count'),
    loseCount: int(raw, 'lose_count'),
  }));
}

function readStepEntry(raw: Raw): StepStatsEntry {
  return { winCount: int(raw, 'win_count'), drawCount: int(raw, 'draw_count'), loseCount: int(raw, 'lose_count') };
}

export function readStepStats(text: string): PatternStepStatsResult[] {
  return list(text, 'step stats').map((raw) => {
    const steps = new Map<string, StepStatsEntry>();
    if (raw.steps !== undefined && raw.steps !== null) {
      const object = record(raw.steps, 'a map of steps');
      for (const key of Object.keys(object)) steps.set(key, readStepEntry(record(object[key], 'a step entry')));
    }
    return { pattCode: str(raw, 'patt_code'), pattName: str(raw, 'patt_name'), maxSteps: int(raw, 'max_steps'), steps };
  });
}

export function readChunkCandidates(text: string): ChunkCandidates[] {
  return list(text, 'chunk candidates').map((raw) => ({
    tid: str(raw, 'tid'),
    a: str(raw, 'a'),
    aCount: int(raw, 'a_count'),
    b: str(raw, 'b'),
    bCount: int(raw, 'b_count'),
  }));
}

export function readPatternService(text: string): PatternServiceInfo {
  const raw = record(JSON.parse(text), 'the pattern service settings');
  return {
    url: str(raw, 'url'),
    user: str(raw, 'user'),
    hasPassword: bool(raw, 'has_password'),
    sessionOnly: bool(raw, 'session_only'),
  };
}
