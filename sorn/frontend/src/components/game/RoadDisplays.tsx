// The three road canvases. Each draws through window.ShoeCanvas on its first
// render and afterwards only when its data changed.
import { useEffect, useRef } from 'preact/hooks';
import { roadHash } from '../../game/classes';

const WRAPPER = 'overflow-x-auto max-w-full bg-white dark:bg-gray-700 border border-gray-300 dark:border-gray-600';

function useRoad(data: string[][] | undefined, draw: (canvas: HTMLCanvasElement, data: string[][]) => void) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const lastHash = useRef<string | undefined>(undefined);
  useEffect(() => {
    const hash = roadHash(data);
    if (lastHash.current !== undefined && lastHash.current === hash) return;
    lastHash.current = hash;
    draw(canvas.current!, data ?? []);
  });
  return canvas;
}

export function BigRoadDisplay({ data }: { data?: string[][] }) {
  const canvas = useRoad(data, (c, d) => window.ShoeCanvas.drawBigRoad(c, d, 12));
  return (
    <div class={WRAPPER}>
      <canvas ref={canvas} class="big-road-canvas"></canvas>
    </div>
  );
}

export function BeadPlateDisplay({ data }: { data?: string[][] }) {
  const canvas = useRoad(data, (c, d) => window.ShoeCanvas.drawBeadPlate(c, d, 12));
  return (
    <div class={WRAPPER}>
      <canvas ref={canvas} class="bead-plate-canvas"></canvas>
    </div>
  );
}

export function ShoeStringDisplay({ shoe }: { shoe?: string }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const lastShoe = useRef<string | undefined>(undefined);
  useEffect(() => {
    const text = shoe ?? '';
    if (lastShoe.current !== undefined && lastShoe.current === text) return;
    lastShoe.current = text;
    window.ShoeCanvas.drawShoeString(canvas.current, text, 8, 14, 280);
  });
  return <canvas ref={canvas} class="shoe-string-canvas"></canvas>;
}
