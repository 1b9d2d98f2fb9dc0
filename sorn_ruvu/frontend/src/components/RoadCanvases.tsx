// The two road canvases of a card. Each keeps the key of what it last drew
// and draws on its first render, afterwards only when the key changes: the
// board re-renders every 200 ms while its countdown runs.
import { useLayoutEffect, useRef } from 'preact/hooks';
import type { Road } from '../board/models';
import { beadPlateCanvasKey, shoeCanvasKey } from '../board/roads';
import { clearCanvas } from '../page/roadCanvas';

// Stores the key before drawing, so a failing draw is not retried for the
// same content. Draws in the render's own task, before the browser paints:
// a draw after the paint (a plain effect) costs the page a second update of
// its layers and paint for every board render.
function useRedraw<K>(key: K, draw: () => void): void {
  const last = useRef<{ key: K } | undefined>(undefined);
  useLayoutEffect(() => {
    if (last.current && last.current.key === key) return;
    last.current = { key };
    draw();
  });
}

export interface ShoeCanvasProps {
  BigRoad?: Road;
  CanvasId?: string;
}

export function ShoeCanvas({ BigRoad, CanvasId = '' }: ShoeCanvasProps) {
  useRedraw(shoeCanvasKey(BigRoad), () => window.drawBigRoad!(CanvasId, BigRoad ?? []));
  return <canvas id={CanvasId} style="display:block;" />;
}

export interface BeadPlateCanvasProps {
  BeadPlate?: Road;
  CanvasId?: string;
  Rows?: number;
  IncludeTie?: boolean;
}

export function BeadPlateCanvas({ BeadPlate, CanvasId = '', Rows = 6, IncludeTie = true }: BeadPlateCanvasProps) {
  useRedraw(beadPlateCanvasKey(BeadPlate, Rows, IncludeTie), () => {
    if (!BeadPlate) return;
    window.drawBeadPlate!(CanvasId, BeadPlate, Rows, IncludeTie);
    // A plate that turned to zero columns leaves no old picture behind.
    if (BeadPlate.length === 0) clearCanvas(document, CanvasId);
  });
  return <canvas id={CanvasId} width={200} height={100} style="display:block;" />;
}
