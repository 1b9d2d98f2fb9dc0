// window.ShoeCanvas: draws the big road, the bead plate and the shoe string
// on a canvas. Dark mode is read at each draw.

export interface CanvasLike {
  width: number;
  height: number;
  getContext(kind: '2d'): CanvasRenderingContext2D | null;
}

export interface ShoeCanvasApi {
  BIGROAD_COLS: number;
  BIGROAD_ROWS: number;
  BEADPLATE_COLS: number;
  BEADPLATE_ROWS: number;
  SHOE_LINES: number;
  SHOE_CHARS_PER_LINE: number;
  drawBigRoad(canvas?: CanvasLike | null, data?: readonly (readonly (string | null | undefined)[] | null | undefined)[] | null, cellSize?: number): void;
  drawBeadPlate(canvas?: CanvasLike | null, data?: readonly (readonly (string | null | undefined)[] | null | undefined)[] | null, cellSize?: number): void;
  drawShoeString(canvas?: CanvasLike | null, shoe?: string | null, charWidth?: number, lineHeight?: number, maxWidth?: number): void;
}

declare global {
  interface Window {
    ShoeCanvas: ShoeCanvasApi;
  }
}

const BIGROAD_COLS = 36;
const BIGROAD_ROWS = 6;
const BEADPLATE_COLS = 12;
const BEADPLATE_ROWS = 6;
const SHOE_LINES = 2;
const SHOE_CHARS_PER_LINE = 40;

type Road = readonly (readonly (string | null | undefined)[] | null | undefined)[];

function isDark(): boolean {
  return typeof document !== 'undefined' && document.documentElement.classList.contains('dark');
}

const pick = (dark: boolean, darkColour: string, lightColour: string) => (dark ? darkColour : lightColour);

function gridColour(dark: boolean): string {
  return pick(dark, '#4b5563', '#e5e7eb');
}

// Sets the size (which clears) and strokes every cell outline.
function prepareGrid(canvas: CanvasLike, cols: number, rows: number, cell: number, dark: boolean) {
  canvas.width = cols * cell;
  canvas.height = rows * cell;
  const ctx = canvas.getContext('2d');
  if (!ctx) return undefined;
  ctx.strokeStyle = gridColour(dark);
  ctx.lineWidth = 0.5;
  for (let col = 0; col < cols; col++) {
    for (let row = 0; row < rows; row++) ctx.strokeRect(col * cell, row * cell, cell, cell);
  }
  return ctx;
}

// Calls draw for each non-empty cell inside the grid.
function eachCell(data: Road, cols: number, rows: number, draw: (col: number, row: number, cell: string) => void) {
  for (let col = 0; col < data.length && col < cols; col++) {
    const column = data[col];
    if (!column) continue;
    for (let row = 0; row < column.length && row < rows; row++) {
      const cell = (column[row] ?? '').trim();
      if (cell === '' || cell === '-') continue;
      draw(col, row, cell);
    }
  }
}

function drawBigRoad(canvas?: CanvasLike | null, data?: Road | null, cellSize?: number) {
  if (!canvas) return;
  const cell = cellSize || 12;
  const dark = isDark();
  const ctx = prepareGrid(canvas, BIGROAD_COLS, BIGROAD_ROWS, cell, dark);
  if (!ctx) return;
  eachCell(data ?? [], BIGROAD_COLS, BIGROAD_ROWS, (col, row, text) => {
    const winner = text[0];
    if (winner !== 'P' && winner !== 'B') return;
    const cx = col * cell + cell / 2;
    const cy = row * cell + cell / 2;
    ctx.beginPath();
    ctx.arc(cx, cy, cell / 2 - 2, 0, Math.PI * 2);
    ctx.lineWidth = 1.5;
    ctx.strokeStyle = winner === 'P' ? '#3b82f6' : '#ef4444';
    ctx.stroke();
    const ties = text.length >= 3 ? text[2] : '';
    if (ties >= '1' && ties <= '9') {
      ctx.font = 'bold 6px sans-serif';
      ctx.textAlign = 'center';
      ctx.textBaseline = 'middle';
      ctx.fillStyle = pick(dark, '#4ade80', '#16a34a');
      ctx.fillText(ties === '1' ? '/' : ties, cx, cy);
    }
  });
}

const BEADS: Record<string, { letter: string; dark: string; light: string }> = {
  B: { letter: 'P', dark: '#60a5fa', light: '#2563eb' },
  R: { letter: 'B', dark: '#f87171', light: '#dc2626' },
  G: { letter: 'T', dark: '#4ade80', light: '#16a34a' },
};

function drawBeadPlate(canvas?: CanvasLike | null, data?: Road | null, cellSize?: number) {
  if (!canvas) return;
  const cell = cellSize || 12;
  const dark = isDark();
  const ctx = prepareGrid(canvas, BEADPLATE_COLS, BEADPLATE_ROWS, cell, dark);
  if (!ctx) return;
  eachCell(data ?? [], BEADPLATE_COLS, BEADPLATE_ROWS, (col, row, text) => {
    const bead = Object.prototype.hasOwnProperty.call(BEADS, text[0]) ? BEADS[text[0]] : undefined;
    if (!bead) return;
    ctx.font = 'bold 8px sans-serif';
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    ctx.fillStyle = dark ? bead.dark : bead.light;
    ctx.fillText(bead.letter, col * cell + cell / 2, row * cell + cell / 2);
  });
}

const SHOE_COLOURS: Record<string, [string, string]> = {
  P: ['#60a5fa', '#2563eb'],
  B: ['#f87171', '#dc2626'],
  T: ['#4ade80', '#16a34a'],
};

// The maximum width is accepted and not used.
function drawShoeString(canvas?: CanvasLike | null, shoe?: string | null, charWidth?: number, lineHeight?: number, _maxWidth?: number) {
  if (!canvas) return;
  const width = charWidth || 8;
  const height = lineHeight || 14;
  const dark = isDark();
  canvas.width = SHOE_CHARS_PER_LINE * width;
  canvas.height = SHOE_LINES * height;
  const ctx = canvas.getContext('2d');
  if (!ctx) return;
  ctx.strokeStyle = gridColour(dark);
  ctx.lineWidth = 0.5;
  ctx.strokeRect(0, 0, canvas.width, canvas.height);
  ctx.font = 'bold 10px monospace';
  ctx.textBaseline = 'middle';
  ctx.textAlign = 'left';
  const text = shoe ?? '';
  for (let i = 0; i < text.length; i++) {
    const line = Math.floor(i / SHOE_CHARS_PER_LINE);
    if (line >= SHOE_LINES) break;
    const ch = text[i];
    const colours = Object.prototype.hasOwnProperty.call(SHOE_COLOURS, ch) ? SHOE_COLOURS[ch] : ['#9ca3af', '#6b7280'];
    ctx.fillStyle = dark ? colours[0] : colours[1];
    ctx.fillText(ch, (i % SHOE_CHARS_PER_LINE) * width, line * height + height / 2);
  }
}

export const shoeCanvas: ShoeCanvasApi = {
  BIGROAD_COLS,
  BIGROAD_ROWS,
  BEADPLATE_COLS,
  BEADPLATE_ROWS,
  SHOE_LINES,
  SHOE_CHARS_PER_LINE,
  drawBigRoad,
  drawBeadPlate,
  drawShoeString,
};

export function installShoeCanvas() {
  window.ShoeCanvas = shoeCanvas;
}
