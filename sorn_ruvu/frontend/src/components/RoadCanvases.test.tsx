import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { Road } from '../board/models';
import { BeadPlateCanvas, ShoeCanvas } from './RoadCanvases';

let calls: unknown[][];
let root: HTMLElement;

beforeEach(() => {
  calls = [];
  window.drawBigRoad = (...args) => void calls.push(['big', ...args]);
  window.drawBeadPlate = (...args) => void calls.push(['bead', ...args]);
  root = document.createElement('div');
  document.body.append(root);
});

afterEach(() => {
  render(null, root);
  root.remove();
});

const show = (node: preact.ComponentChild) => act(() => render(node, root));

describe('ShoeCanvas', () => {
  it('draws the empty grid once, then only when the road changes, and again when it empties', () => {
    show(<ShoeCanvas CanvasId="shoe-all-t" />);
    show(<ShoeCanvas CanvasId="shoe-all-t" BigRoad={[]} />);
    expect(calls).toEqual([['big', 'shoe-all-t', []]]);
    const road: Road = [['PN0']];
    show(<ShoeCanvas CanvasId="shoe-all-t" BigRoad={road} />);
    show(<ShoeCanvas CanvasId="shoe-all-t" BigRoad={[['PN0']]} />);
    show(<ShoeCanvas CanvasId="shoe-all-t" BigRoad={[]} />);
    expect(calls).toEqual([['big', 'shoe-all-t', []], ['big', 'shoe-all-t', road], ['big', 'shoe-all-t', []]]);
    const canvas = root.querySelector('canvas')!;
    expect([canvas.id, canvas.style.display, canvas.hasAttribute('width')]).toEqual(['shoe-all-t', 'block', false]);
  });

  it('does not retry content whose draw failed', () => {
    window.drawBigRoad = () => {
      calls.push(['fail']);
      throw new Error('no canvas');
    };
    expect(() => show(<ShoeCanvas CanvasId="x" BigRoad={[['BN0']]} />)).toThrow();
    show(<ShoeCanvas CanvasId="x" BigRoad={[['BN0']]} />);
    expect(calls).toEqual([['fail']]);
  });
});

describe('BeadPlateCanvas', () => {
  it('draws nothing without a plate and redraws on a change of rows or the tie flag', () => {
    show(<BeadPlateCanvas CanvasId="b" />);
    expect(calls).toEqual([]);
    const canvas = root.querySelector('canvas')!;
    expect([canvas.getAttribute('width'), canvas.getAttribute('height')]).toEqual(['200', '100']);
    const plate: Road = [['BN0', 'GN0']];
    show(<BeadPlateCanvas CanvasId="b" BeadPlate={plate} />);
    show(<BeadPlateCanvas CanvasId="b" BeadPlate={plate} />);
    show(<BeadPlateCanvas CanvasId="b" BeadPlate={plate} IncludeTie={false} />);
    show(<BeadPlateCanvas CanvasId="b" BeadPlate={plate} IncludeTie={false} Rows={3} />);
    expect(calls).toEqual([
      ['bead', 'b', plate, 6, true],
      ['bead', 'b', plate, 6, false],
      ['bead', 'b', plate, 3, false],
    ]);
  });
});
