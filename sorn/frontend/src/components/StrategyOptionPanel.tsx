// Loads the active strategy's definition and option values and saves every
// edit as the whole value map (hidden options included).
import { useEffect, useRef, useState } from 'preact/hooks';
import type { StrategyDefinition } from '../services/models';
import type { OptionValues } from '../services/nativeInterop';
import { useShell } from '../shell/context';
import { messageOf } from '../shell/errors';
import { useAlive } from '../shell/useAlive';
import { DynamicOptionEditor } from './DynamicOptionEditor';

export interface StrategyOptionPanelProps {
  strategyId?: string;
  onOptionsChanged?: (values: OptionValues) => void | Promise<void>;
}

export function StrategyOptionPanel(props: StrategyOptionPanelProps) {
  const { strategyId = 'prog', onOptionsChanged } = props;
  const { interop } = useShell();
  const alive = useAlive();
  const [definition, setDefinition] = useState<StrategyDefinition | null>(null);
  const [values, setValues] = useState<OptionValues>({});
  const loadedStrategyId = useRef<string | null>(null);
  const loading = useRef(false);
  const firstLoad = useRef(true);
  const saving = useRef(false);
  const editedMeanwhile = useRef(false);

  const log = (level: string, message: string) => {
    interop.log(level, message).catch(() => {});
  };

  // True when the load succeeded.
  const load = async (): Promise<boolean> => {
    loading.current = true;
    try {
      const loaded = await interop.getCurrentStrategyDefinition();
      if (!alive.current) return false;
      setDefinition(loaded);
      const current = await interop.getStrategyOptions();
      if (!alive.current) return false;
      setValues(current);
      loadedStrategyId.current = strategyId;
      return true;
    } catch (error) {
      if (alive.current) log('error', 'Failed to load strategy options: ' + messageOf(error));
      return false;
    } finally {
      loading.current = false;
    }
  };

  // On creation (a failed first load is tried once more at once) and on each
  // parameter update from the page while the strategy is not loaded.
  useEffect(() => {
    if (loading.current || loadedStrategyId.current === strategyId) return;
    const first = firstLoad.current;
    firstLoad.current = false;
    load().then((ok) => {
      if (!ok && first && alive.current) load();
    });
  }, [props]);

  // One save in flight: an edit made meanwhile goes after its answer, with the
  // map as it is then (two saves in flight could land in reverse order).
  const save = async (map: OptionValues) => {
    if (saving.current) {
      editedMeanwhile.current = true;
      return;
    }
    saving.current = true;
    try {
      do {
        editedMeanwhile.current = false;
        try {
          await interop.setStrategyOptions({ ...map });
          if (!alive.current) return;
          setValues(map);
          log('info', 'Strategy options updated');
          await onOptionsChanged?.(map);
        } catch (error) {
          if (alive.current) log('error', 'Failed to update strategy options: ' + messageOf(error));
        }
      } while (editedMeanwhile.current && alive.current);
    } finally {
      saving.current = false;
    }
  };

  return (
    <div class="bg-white dark:bg-gray-800 rounded-lg shadow p-4 min-w-[384px]">
      <h3 class="text-lg font-semibold text-gray-800 dark:text-white mb-4">Strategy Options</h3>
      {definition === null ? (
        <p class="text-gray-500 dark:text-gray-400 text-sm">Loading options...</p>
      ) : definition.options.length === 0 ? (
        <p class="text-gray-500 dark:text-gray-400 text-sm">No options available for this strategy.</p>
      ) : (
        <DynamicOptionEditor options={definition.options} values={values} valuesChanged={save} />
      )}
    </div>
  );
}
