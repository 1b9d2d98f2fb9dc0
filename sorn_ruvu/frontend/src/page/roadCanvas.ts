// The canvas page script: drawBigRoad and drawBeadPlate, global on the page.
// Canvases are looked up by id, never through a selector built from a
// table id.
import type { Road } from '../board/models';

declare global {
  interface Window {
    drawBigRoad?: (canvasId: string, data: Road | null | undefined) => void;
    drawBeadPlate?: (canvasId: string, beadPlate: Road | null | undefined, maxRows?: number, includeTie?: boolean) => void;
  }
}

export const CELL_SIZE = 18;
export const GAP = 2;
export const STEP = CELL_SIZE + GAP;
export const FONT = 'bold 9px sans-serif';

const BIG_CELL = 12;
const BIG_COLUMNS = 36;
const BIG_ROWS = 6;
const FAINT = 'rgba(255,255,255,0.08)';

function isEmptyCell(cell: string | null | undefined): boolean {
  return !cell || cell === '---';
}

export function getBeadColor(cell: string | null | undefined): string {
  if (isEmptyCell(cell)) return FAINT;
  switch (cell![0]) {
    case 'B':
      return '#0d6efd';
    case 'R':
      return '#dc3545';
    case 'G':
      return '#198754';
    default:
      return FAINT;
  }
}

export function getBeadLetter(cell: string | null | undefined): string {
  if (isEmptyCell(cell)) return '';
  return ({ B: 'P', R: 'B', G: 'T' } as Record<string, string>)[cell![0]] ?? '';
}

export function drawCircleWithText(ctx: CanvasRenderingContext2D, x: number, y: number, color: string, letter: string): void {
  ctx.beginPath();
  ctx.arc(x, y, CELL_SIZE / 2 - 1, 0, Math.PI * 2);
  ctx.fillStyle = color;
  ctx.fill();
  if (!letter) return;
  ctx.fillStyle = '#fff';
  ctx.font = FONT;
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  ctx.fillText(letter, x, y + 1);
}

function canvasById(doc: Document, canvasId: string): HTMLCanvasElement | undefined {
  const element = doc.getElementById(canvasId);
  return element && 'getContext' in element ? (element as HTMLCanvasElement) : undefined;
}

export function drawBigRoad(doc: Document, canvasId: string, data: Road | null | undefined): void {
  const canvas = canvasById(doc, canvasId);
  if (!canvas) return;
  const road = data ?? [];
  canvas.width = BIG_COLUMNS * BIG_CELL;
  canvas.height = BIG_ROWS * BIG_CELL;
  const ctx = canvas.getContext('2d');
  if (!ctx) return;
  ctx.clearRect(0, 0, canvas.width, canvas.height);
  ctx.strokeStyle = '#4b5563';
  ctx.lineWidth = 0.5;
  for (let c = 0; c < BIG_COLUMNS; c++) {
    for (let r = 0; r < BIG_ROWS; r++) ctx.strokeRect(c * BIG_CELL, r * BIG_CELL, BIG_CELL, BIG_CELL);
  }
  for (let c = 0; c < Math.min(road.length, BIG_COLUMNS); c++) {
    const column = road[c];
    if (!column) continue;
    for (let r = 0; r < Math.min(column.length, BIG_ROWS); r++) {
      const cell = (column[r] ?? '').trim();
      if (cell === '' || cell === '---') continue;
      if (cell[0] !== 'P' && cell[0] !== 'B') continue;
      const x = c * BIG_CELL + BIG_CELL / 2;
      const y = r * BIG_CELL + BIG_CELL / 2;
      ctx.beginPath();
      ctx.arc(x, y, BIG_CELL / 2 - 2, 0, Math.PI * 2);
      ctx.lineWidth = 1.5;
      ctx.strokeStyle = cell[0] === 'P' ? '#3b82f6' : '#ef4444';
      ctx.stroke();
      const ties = cell.length >= 3 && cell[2] >= '0' && cell[2] <= '9' ? Number(cell[2]) : 0;
      if (ties >= 1) {
        ctx.fillStyle = '#4ade80';
        ctx.font = 'bold 6px sans-serif';
        ctx.textAlign = 'center';
        ctx.textBaseline = 'middle';
        ctx.fillText(ties === 1 ? '/' : String(ties), x, y);
      }
    }
  }
}

export function drawBeadPlate(
  doc: Document,
  canvasId: string,
  beadPlate: Road | null | undefined,
  maxRows?: number,
  includeTie?: boolean,
): void {
  const canvas = canvasById(doc, canvasId);
  if (!canvas || !beadPlate || beadPlate.length === 0) return;
  const rows = maxRows ? maxRows : (beadPlate[0]?.length ?? 0);
  const withTies = includeTie ?? true;
  const beads: string[] = [];
  for (const column of beadPlate) {
    for (const cell of column ?? []) {
      if (isEmptyCell(cell)) continue;
      if (!withTies && cell[0] === 'G') continue;
      beads.push(cell);
    }
  }
  const columns = rows > 0 ? Math.ceil(beads.length / rows) : 0;
  canvas.width = columns * STEP + GAP;
  canvas.height = rows * STEP + GAP;
  const ctx = canvas.getContext('2d');
  if (!ctx) return;
  ctx.clearRect(0, 0, canvas.width, canvas.height);
  beads.forEach((cell, i) => {
    const x = GAP + Math.floor(i / rows) * STEP + CELL_SIZE / 2;
    const y = GAP + (i % rows) * STEP + CELL_SIZE / 2;
    drawCircleWithText(ctx, x, y, getBeadColor(cell), getBeadLetter(cell));
  });
}

// Clears a bead plate canvas whose plate turned to zero columns: the
// drawing function leaves the old picture otherwise.
export function clearCanvas(doc: Document, canvasId: string): void {
  const canvas = canvasById(doc, canvasId);
  canvas?.getContext('2d')?.clearRect(0, 0, canvas.width, canvas.height);
}

export function installRoadCanvas(win: Window): void {
  // Named on window so bundling keeps the names.
  win['drawBigRoad'] = (canvasId, data) => drawBigRoad(win.document, canvasId, data);
  win['drawBeadPlate'] = (canvasId, beadPlate, maxRows, includeTie) =>
    drawBeadPlate(win.document, canvasId, beadPlate, maxRows, includeTie);
}
