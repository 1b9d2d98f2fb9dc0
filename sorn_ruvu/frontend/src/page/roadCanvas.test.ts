import { describe, expect, it } from 'vitest';
import type { Road } from '../board/models';
import { drawBeadPlate, drawBigRoad } from './roadCanvas';

// A 2D context that records what is drawn.
class RecordingContext {
  ops: unknown[][] = [];
  fillStyle = '';
  strokeStyle = '';
  lineWidth = 1;
  font = '';
  textAlign = '';
  textBaseline = '';
  private path: unknown[] = [];
  clearRect(...a: number[]) {
    this.ops.push(['clear', ...a]);
  }
  strokeRect(...a: number[]) {
    this.ops.push(['rect', ...a, this.strokeStyle, this.lineWidth]);
  }
  beginPath() {
    this.path = [];
  }
  arc(x: number, y: number, r: number) {
    this.path = [x, y, r];
  }
  stroke() {
    this.ops.push(['ring', ...this.path, this.strokeStyle, this.lineWidth]);
  }
  fill() {
    this.ops.push(['disc', ...this.path, this.fillStyle]);
  }
  fillText(text: string, x: number, y: number) {
    this.ops.push(['text', text, x, y, this.fillStyle, this.font, this.textAlign, this.textBaseline]);
  }
  of(kind: string) {
    return this.ops.filter((op) => op[0] === kind);
  }
}

function canvas(id: string) {
  const ctx = new RecordingContext();
  const element = { id, width: 200, height: 100, getContext: () => ctx };
  const doc = { getElementById: (wanted: string) => (wanted === id ? element : null) } as unknown as Document;
  return { ctx, element, doc };
}

describe('drawBigRoad', () => {
  it('draws the 36 x 6 grid, rings in the side colour and tie marks', () => {
    const { ctx, element, doc } = canvas('shoe-top-t1');
    drawBigRoad(doc, 'shoe-top-t1', [['PN1', 'BN3', ' PN0 ', 'PNx', 'XN1', '---', 'BN2']]);
    expect([element.width, element.height]).toEqual([432, 72]);
    expect(ctx.of('rect')).toHaveLength(216);
    expect(ctx.of('rect')[0]).toEqual(['rect', 0, 0, 12, 12, '#4b5563', 0.5]);
    expect(ctx.of('ring')).toEqual([
      ['ring', 6, 6, 4, '#3b82f6', 1.5],
      ['ring', 6, 18, 4, '#ef4444', 1.5],
      ['ring', 6, 30, 4, '#3b82f6', 1.5],
      ['ring', 6, 42, 4, '#3b82f6', 1.5],
    ]);
    expect(ctx.of('text')).toEqual([
      ['text', '/', 6, 6, '#4ade80', 'bold 6px sans-serif', 'center', 'middle'],
      ['text', '3', 6, 18, '#4ade80', 'bold 6px sans-serif', 'center', 'middle'],
    ]);
  });

  it('shows only the first 36 columns and draws an empty grid for no road', () => {
    const { ctx, doc } = canvas('c');
    drawBigRoad(doc, 'c', Array.from({ length: 40 }, () => ['BN0']));
    expect(ctx.of('ring')).toHaveLength(36);
    const empty = canvas('e');
    drawBigRoad(empty.doc, 'e', null);
    expect(empty.ctx.of('rect')).toHaveLength(216);
    expect(empty.ctx.of('ring')).toHaveLength(0);
    expect(() => drawBigRoad(empty.doc, 'missing', [])).not.toThrow();
  });
});

describe('drawBeadPlate', () => {
  const plate13: Road = [
    ['BN0', 'RN0', 'GN0', 'BN0', 'RN0', 'XN0'],
    ['BN0', 'RN0', 'GN0', 'BN0', 'RN0', 'BN0'],
    ['RN0', '---', '---', '---', '---', '---'],
  ];

  it('re-flows 13 beads into 3 rows: 5 columns, 102 x 62, colours and letters', () => {
    const { ctx, element, doc } = canvas('b');
    drawBeadPlate(doc, 'b', plate13, 3, true);
    expect([element.width, element.height]).toEqual([102, 62]);
    const discs = ctx.of('disc');
    expect(discs).toHaveLength(13);
    expect(discs[0]).toEqual(['disc', 11, 11, 8, '#0d6efd']);
    expect(discs[3]).toEqual(['disc', 31, 11, 8, '#0d6efd']);
    expect(discs[5]).toEqual(['disc', 31, 51, 8, 'rgba(255,255,255,0.08)']);
    expect(discs[12]).toEqual(['disc', 91, 11, 8, '#dc3545']);
    expect(ctx.of('text').map((op) => op[1]).join('')).toBe('PBTPBPBTPBPB');
    expect(ctx.of('text')[0]).toEqual(['text', 'P', 11, 12, '#fff', 'bold 9px sans-serif', 'center', 'middle']);
  });

  it('leaves ties out without gaps when the tie flag is off, and takes the source rows without maxRows', () => {
    const { ctx, element, doc } = canvas('b');
    drawBeadPlate(doc, 'b', plate13, 0, false);
    expect([element.width, element.height]).toEqual([42, 122]);
    expect(ctx.of('disc').map((op) => op[4])).not.toContain('#198754');
    expect(ctx.of('disc')).toHaveLength(11);
  });

  it('sizes an all-empty plate 2 px wide and leaves an absent plate untouched', () => {
    const { ctx, element, doc } = canvas('b');
    drawBeadPlate(doc, 'b', [['---', '---']], 4, true);
    expect([element.width, element.height]).toEqual([2, 82]);
    expect(ctx.of('disc')).toHaveLength(0);
    const untouched = canvas('u');
    drawBeadPlate(untouched.doc, 'u', undefined, 6, true);
    drawBeadPlate(untouched.doc, 'u', [], 6, true);
    expect([untouched.element.width, untouched.element.height]).toEqual([200, 100]);
    expect(untouched.ctx.ops).toEqual([]);
  });
});
