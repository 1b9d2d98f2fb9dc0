// The pattern calculator: from a shoe's P/B results, a normal pick and its
// opposite (reverse) pick per position, their O/X marks, the hit rates and
// the tie-pair test. Pure functions.

export type Side = 'P' | 'B';
export type Mark = 'O' | 'X';

export interface PatternResult {
  pb?: Side;
  ox?: Mark;
}

export interface Pattern3Result {
  next1: PatternResult[];
  next2: PatternResult[];
}

export interface Summary {
  pick?: Side;
  rate: number;
}

// Key bits a b c d -> (a^b^d, a^c^d).
const D42D2: Readonly<Record<string, string>> = {
  '0000': '00', '0001': '11', '0010': '01', '0011': '10',
  '0100': '10', '0101': '01', '0110': '11', '0111': '00',
  '1000': '11', '1001': '00', '1010': '10', '1011': '01',
  '1100': '01', '1101': '10', '1110': '00', '1111': '11',
};

// Bit "1" keeps the letter, "0" turns it.
const PXBX: Readonly<Record<string, Side>> = { P1: 'P', P0: 'B', B0: 'P', B1: 'B' };

export function flip(ch: string): Side {
  return ch === 'P' ? 'B' : 'P';
}

export function keptResults(shoe: string): Side[] {
  const kept: Side[] = [];
  for (const ch of shoe) if (ch === 'P' || ch === 'B') kept.push(ch);
  return kept;
}

export function countResults(shoe: string | undefined): number {
  return shoe ? keptResults(shoe).length : 0;
}

export function calculate(rawShoe: string): Pattern3Result {
  const r = keptResults(rawShoe);
  const n = r.length;
  const result: Pattern3Result = { next1: [], next2: [] };
  if (n < 7) return result;

  const marks: Mark[] = [];
  for (let j = 0; j + 3 < n; j++) marks.push(r[j + 3] === flip(r[j]) ? 'O' : 'X');
  const codes: string[] = [];
  for (let i = 6; i < n; i += 3) {
    const key = [marks[i - 6], marks[i - 5], marks[i - 4], marks[i - 3]].map((m) => (m === 'O' ? '1' : '0')).join('');
    codes.push(D42D2[key]);
  }

  for (let s = 3; s < n; s++) {
    let pb: Side | undefined;
    if (s % 3 === 0) pb = flip(r[s]);
    else {
      const code = codes[Math.floor(s / 3) - 1];
      if (code !== undefined) pb = PXBX[flip(r[s]) + code[(s % 3) - 1]];
    }
    const entry: PatternResult = {};
    if (pb !== undefined) {
      entry.pb = pb;
      if (s + 3 < n) entry.ox = r[s + 3] === pb ? 'O' : 'X';
    }
    result.next1.push(entry);
  }

  result.next1.forEach((normal, e) => {
    const entry: PatternResult = {};
    if (normal.pb !== undefined) {
      entry.pb = flip(normal.pb);
      if (e + 6 < n) entry.ox = r[e + 6] === entry.pb ? 'O' : 'X';
    }
    result.next2.push(entry);
  });
  return result;
}

// Whole percent of wins, halves to the even neighbour; 0 without games.
export function roundedRate(wins: number, total: number): number {
  if (total <= 0) return 0;
  const numerator = 100 * wins;
  const whole = Math.floor(numerator / total);
  const twiceRest = 2 * (numerator - whole * total);
  if (twiceRest > total || (twiceRest === total && whole % 2 === 1)) return whole + 1;
  return whole;
}

function summary(list: PatternResult[] | undefined, shoeLen: number): Summary {
  if (!list) return { rate: 0 };
  const index = shoeLen - 6;
  const pick = index >= 0 && index < list.length ? list[index].pb : undefined;
  let wins = 0;
  let losses = 0;
  for (const entry of list) {
    if (entry.ox === 'O') wins++;
    else if (entry.ox === 'X') losses++;
  }
  return { pick, rate: roundedRate(wins, wins + losses) };
}

export function getNormalSummary(p: Pattern3Result | undefined, shoeLen: number): Summary {
  return summary(p?.next1, shoeLen);
}

export function getReverseSummary(p: Pattern3Result | undefined, shoeLen: number): Summary {
  return summary(p?.next2, shoeLen);
}

export function checkTiePair(p: Pattern3Result | undefined): boolean {
  if (!p || p.next1.length < 6) return false;
  const list = p.next1;
  const complete = (k: number) => [0, 1, 2].every((i) => list[3 * k + i]?.ox !== undefined);
  let found = -1;
  for (let k = Math.ceil(list.length / 3) - 1; k >= 0; k--) {
    if (complete(k)) {
      found = k;
      break;
    }
  }
  if (found <= 0 || !complete(found - 1)) return false;
  return [0, 1, 2].every((i) => list[3 * found + i].ox === list[3 * (found - 1) + i].ox);
}

// The O/X row the engine reads: the marks present in Next1, in order.
export function oxRow(p: Pattern3Result | undefined): string {
  return p ? p.next1.map((entry) => entry.ox ?? '').join('') : '';
}
