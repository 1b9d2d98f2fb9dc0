// The Type-C filter page: the strategy's HTTP fields and WebSocket patterns
// as comma-separated boxes, and the results it reports.
import { useEffect, useRef, useState } from 'preact/hooks';
import { readParseResult, type ParseResult } from '../../services/models';
import type { EventHandle } from '../../services/nativeInterop';
import { useShell } from '../../shell/context';
import { pageOf } from '../../shell/settings';
import { AnalysisStrategyPage } from '../AnalysisStrategyPage';
import { DRAWN_RESULTS, KEPT_RESULTS, prependCapped } from '../keptResults';
import { useFilterApply } from './useFilterApply';

const CARD = 'bg-white dark:bg-gray-800 rounded-lg shadow p-4';
const BOX = 'w-full px-3 py-2 border border-gray-300 dark:border-gray-600 rounded-lg text-sm dark:bg-gray-700 dark:text-white';
const LABEL = 'block text-sm font-medium text-gray-700 dark:text-gray-300 mb-2';

export function StrategyTypeC() {
  const { interop } = useShell();
  const [strategyReady, setStrategyReady] = useState(false);
  const [results, setResults] = useState<ParseResult[]>([]);
  const [httpFields, setHttpFields] = useState('id, type, status, data, result');
  const [wsPatterns, setWsPatterns] = useState('ping, pong, update, message');
  const [, rerender] = useState(0);
  const applyHttp = useFilterApply((list) => interop.setHttpFilterFields(list), 'HTTP filter applied: ', 'Failed to apply HTTP filter: ');
  const applyWs = useFilterApply((list) => interop.setWsFilterPatterns(list), 'WS filter applied: ', 'Failed to apply WS filter: ');
  const handle = useRef<EventHandle | undefined>(undefined);

  useEffect(() => {
    let left = false;
    (async () => {
      await interop.setParseStrategy('type_c');
      if (left) return;
      setStrategyReady(true);
      const made = await interop.listenEvent('parse_result', readParseResult, (r) => setResults((list) => prependCapped(list, r, KEPT_RESULTS)));
      if (left) await made.dispose();
      else handle.current = made;
    })().catch((error) => console.warn(`Type-C start sequence ended: ${String(error)}`));
    return () => {
      left = true;
      void handle.current?.dispose();
      handle.current = undefined;
    };
  }, [interop]);

  return (
    <AnalysisStrategyPage strategyId="type_c" title={pageOf('type_c').title} strategyReady={strategyReady} onConnectionChanged={() => rerender((t) => t + 1)}>
      <div class={CARD}>
        <h2 class="text-lg font-semibold text-gray-800 dark:text-white mb-2">Custom Filter Strategy</h2>
        <p class="text-gray-600 dark:text-gray-400 text-sm">
          Extract specific data only to filter noise. HTTP processes only specified fields, WebSocket processes only pattern-matched messages.
        </p>
      </div>
      <div class={CARD}>
        <h3 class="text-lg font-semibold text-gray-800 dark:text-white mb-4">Filter Configuration</h3>
        <div class="grid grid-cols-1 md:grid-cols-2 gap-4">
          <div>
            <label class={LABEL} for="typec-http">
              HTTP Target Fields
            </label>
            <input id="typec-http" type="text" class={BOX} placeholder="id, type, status, data" value={httpFields} onInput={(e) => setHttpFields(e.currentTarget.value)} />
            <button type="button" class="mt-2 px-3 py-1 bg-blue-500 hover:bg-blue-600 text-white text-sm rounded" onClick={() => applyHttp(httpFields)}>
              Apply
            </button>
          </div>
          <div>
            <label class={LABEL} for="typec-ws">
              WS Filter Patterns
            </label>
            <input id="typec-ws" type="text" class={BOX} placeholder="ping, pong, update, message" value={wsPatterns} onInput={(e) => setWsPatterns(e.currentTarget.value)} />
            <button type="button" class="mt-2 px-3 py-1 bg-purple-500 hover:bg-purple-600 text-white text-sm rounded" onClick={() => applyWs(wsPatterns)}>
              Apply
            </button>
          </div>
        </div>
      </div>
      <div class={CARD}>
        <div class="flex items-center justify-between mb-4">
          <h3 class="text-lg font-semibold text-gray-800 dark:text-white">Filtered Results</h3>
          <span class="text-sm text-gray-500 dark:text-gray-400">{results.length} matched</span>
        </div>
        <div class="space-y-2 max-h-96 overflow-y-auto">
          {results.length === 0 ? (
            <p class="text-gray-500 dark:text-gray-400 text-sm text-center py-8">No filtered results. Adjust filters and connect to Chrome.</p>
          ) : (
            results.slice(0, DRAWN_RESULTS).map((r, i) => (
              <div key={i} class="bg-green-50 dark:bg-green-900/20 rounded p-3 border border-green-200 dark:border-green-800">
                <div class="flex items-center justify-between mb-1">
                  <span class="px-2 py-0.5 rounded text-xs font-medium bg-green-100 text-green-700 dark:bg-green-900/50 dark:text-green-300">MATCHED</span>
                  <span class="text-xs text-gray-400">{r.timestamp}</span>
                </div>
                <div class="text-sm text-gray-700 dark:text-gray-300 font-mono truncate" title={r.url}>
                  {r.url}
                </div>
              </div>
            ))
          )}
        </div>
      </div>
    </AnalysisStrategyPage>
  );
}
