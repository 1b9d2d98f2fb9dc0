import { afterEach, describe, expect, it } from 'vitest';
import { shoeCanvas, type CanvasLike } from './shoeCanvas';

type Op = [string, ...unknown[]];

// A canvas whose 2D context records what is drawn, with the style in force.
function recordingCanvas() {
  const ops: Op[] = [];
  const ctx: Record<string, unknown> = { strokeStyle: '', fillStyle: '', lineWidth: 1, font: '', textAlign: '', textBaseline: '' };
  for (const name of ['strokeRect', 'beginPath', 'arc', 'fillText']) {
    ctx[name] = (...args: unknown[]) => ops.push([name, ...args]);
  }
  ctx.stroke = () => ops.push(['stroke', ctx.strokeStyle, ctx.lineWidth]);
  const fillText = ctx.fillText as (...a: unknown[]) => void;
  ctx.fillText = (...args: unknown[]) => fillText(...args, ctx.fillStyle, ctx.font, ctx.textAlign, ctx.textBaseline);
  const strokeRect = ctx.strokeRect as (...a: unknown[]) => void;
  ctx.strokeRect = (...args: unknown[]) => strokeRect(...args, ctx.strokeStyle, ctx.lineWidth);
  const canvas: CanvasLike = {
    width: 300,
    height: 150,
    getContext: () => ctx as unknown as CanvasRenderingContext2D,
  };
  const sized = () => [canvas.width, canvas.height];
  return { canvas, ops, sized, of: (name: string) => ops.filter((op) => op[0] === name) };
}

afterEach(() => document.documentElement.classList.remove('dark'));

describe('drawBigRoad', () => {
  it('draws a 36 x 6 grid and the cell cases', () => {
    const c = recordingCanvas();
    shoeCanvas.drawBigRoad(c.canvas, [['BN1', 'PN3', 'PP0', '---', '-', ' BN2 '], ['X00']]);
    expect(c.sized()).toEqual([432, 72]);
    const grid = c.of('strokeRect');
    expect(grid).toHaveLength(216);
    expect(grid[0]).toEqual(['strokeRect', 0, 0, 12, 12, '#e5e7eb', 0.5]);
    expect(c.of('arc').map((op) => op.slice(1, 4))).toEqual([[6, 6, 4], [6, 18, 4], [6, 30, 4], [6, 66, 4]]);
    expect(c.of('stroke').map((op) => op[1])).toEqual(['#ef4444', '#3b82f6', '#3b82f6', '#ef4444']);
    expect(c.of('stroke')[0][2]).toBe(1.5);
    expect(c.of('fillText')).toEqual([
      ['fillText', '/', 6, 6, '#16a34a', 'bold 6px sans-serif', 'center', 'middle'],
      ['fillText', '3', 6, 18, '#16a34a', 'bold 6px sans-serif', 'center', 'middle'],
      ['fillText', '2', 6, 66, '#16a34a', 'bold 6px sans-serif', 'center', 'middle'],
    ]);
  });

  it('draws 40 columns as 36 and reads dark mode at each draw', () => {
    document.documentElement.classList.add('dark');
    const c = recordingCanvas();
    const columns = Array.from({ length: 40 }, () => ['PN1', 'BN0', 'BN0', 'BN0', 'BN0', 'BN0', 'BN0']);
    shoeCanvas.drawBigRoad(c.canvas, columns, 0);
    expect(c.of('arc')).toHaveLength(36 * 6);
    expect(c.of('strokeRect')[0][5]).toBe('#4b5563');
    expect(c.of('fillText')[0][4]).toBe('#4ade80');
  });

  it('does nothing without a canvas', () => {
    expect(() => shoeCanvas.drawBigRoad(undefined, [['PN0']])).not.toThrow();
  });
});

describe('drawBeadPlate', () => {
  it('draws 12 x 6 cells with P, B and T beads', () => {
    const c = recordingCanvas();
    shoeCanvas.drawBeadPlate(c.canvas, [['BN0', 'RP0', 'GN0', 'XN0', '-', '']], 12);
    expect(c.sized()).toEqual([144, 72]);
    expect(c.of('strokeRect')).toHaveLength(72);
    expect(c.of('fillText').map((op) => op.slice(1, 6))).toEqual([
      ['P', 6, 6, '#2563eb', 'bold 8px sans-serif'],
      ['B', 6, 18, '#dc2626', 'bold 8px sans-serif'],
      ['T', 6, 30, '#16a34a', 'bold 8px sans-serif'],
    ]);
  });
});

describe('drawShoeString', () => {
  it('draws at most 80 characters on two lines of 40', () => {
    const c = recordingCanvas();
    shoeCanvas.drawShoeString(c.canvas, 'PBT'.repeat(33) + 'X', 8, 14, 280);
    expect(c.sized()).toEqual([320, 28]);
    expect(c.of('strokeRect')).toEqual([['strokeRect', 0, 0, 320, 28, '#e5e7eb', 0.5]]);
    const texts = c.of('fillText');
    expect(texts).toHaveLength(80);
    expect(texts[0]).toEqual(['fillText', 'P', 0, 7, '#2563eb', 'bold 10px monospace', 'left', 'middle']);
    expect(texts[1][4]).toBe('#dc2626');
    expect(texts[2][4]).toBe('#16a34a');
    expect(texts[40].slice(1, 4)).toEqual(['B', 0, 21]);
    expect(texts[79].slice(1, 4)).toEqual(['B', 312, 21]);
  });

  it('colours other characters grey and uses the defaults', () => {
    const c = recordingCanvas();
    shoeCanvas.drawShoeString(c.canvas, '?', 0, 0);
    expect(c.sized()).toEqual([320, 28]);
    expect(c.of('fillText')[0][4]).toBe('#6b7280');
  });
});
