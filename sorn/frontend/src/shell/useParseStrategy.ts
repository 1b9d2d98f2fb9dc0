import { useEffect, useState } from 'preact/hooks';
import { useShell } from './context';
import { useAlive } from './useAlive';

export type Selection = 'pending' | 'selected' | 'failed';

// Makes the page's strategy the active one when the page opens.
export function useParseStrategy(strategyId: string): Selection {
  const { interop } = useShell();
  const alive = useAlive();
  const [selection, setSelection] = useState<Selection>('pending');
  useEffect(() => {
    interop.setParseStrategy(strategyId).then(
      () => alive.current && setSelection('selected'),
      () => alive.current && setSelection('failed'),
    );
  }, [strategyId]);
  return selection;
}
