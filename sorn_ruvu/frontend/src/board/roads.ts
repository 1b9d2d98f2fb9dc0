// Roads built from a shoe string when the board makes them itself (sample
// mode), and the redraw keys of the two road canvases. Pure functions.
import type { Road } from './models';

const ROWS = 6;
const EMPTY = '---';

export function GenerateBigRoad(shoe: string): Road {
  const road: Road = [];
  let current = '';
  let run = 0;
  for (const ch of shoe) {
    if (ch !== 'P' && ch !== 'B') continue; // ties neither break a run nor leave a mark
    if (ch !== current) {
      current = ch;
      run = 0;
      road.push(Array.from({ length: ROWS }, () => EMPTY));
    }
    // A run longer than the column keeps only its first cells.
    if (run < ROWS) road[road.length - 1][run] = ch === 'P' ? 'PN0' : 'BN0';
    run++;
  }
  return road;
}

const BEAD_OF: Record<string, string> = { P: 'BN0', B: 'RN0', T: 'GN0' };

export function GenerateBeadPlate(shoe: string): Road {
  const chars = [...shoe];
  const columns = Math.ceil(chars.length / ROWS);
  const road: Road = [];
  for (let c = 0; c < columns; c++) {
    road.push(Array.from({ length: ROWS }, (_, r) => BEAD_OF[chars[c * ROWS + r]] ?? EMPTY));
  }
  return road;
}

function joinRoad(road: Road): string {
  return road.map((column) => (column ?? []).map((cell) => cell ?? '').join(',')).join('|');
}

export function shoeCanvasKey(road: Road | undefined): string | undefined {
  return road && road.length > 0 ? joinRoad(road) : undefined;
}

export function beadPlateCanvasKey(road: Road | undefined, rows: number, includeTie: boolean): string {
  return road && road.length > 0 ? `${rows}:${includeTie ? 'True' : 'False'}:${joinRoad(road)}` : '';
}
