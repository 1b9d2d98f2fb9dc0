// The two game pages (evo and prog): the strategy is made active, every
// parse_result is folded into the page's model, and the model is drawn as a
// balance bar and one card per table.
import { useEffect, useReducer, useRef, useState } from 'preact/hooks';
import { GameTablePanel } from '../../components/game/GameTablePanel';
import { formatBalance, profitView } from '../../game/format';
import { GameModel, type GameVariant } from '../../game/gameModel';
import { RenderThrottle } from '../../game/renderThrottle';
import { readParseResult } from '../../services/models';
import type { EventHandle, OptionValues } from '../../services/nativeInterop';
import { useShell } from '../../shell/context';
import { messageOf } from '../../shell/errors';
import { useAlive } from '../../shell/useAlive';
import { GameStrategyPage } from '../GameStrategyPage';

export interface GamePageConfig {
  variant: GameVariant;
  title: string;
  logTag: string;
}

export const EVO_PAGE: GamePageConfig = { variant: 'evo', title: 'Evolution Game', logTag: 'StrategyEvo' };
export const PROG_PAGE: GamePageConfig = { variant: 'prog', title: 'Progmatic Game', logTag: 'StrategyProg' };

// "bigRoad" for null, the text without surrounding quotes, none when absent.
export function displayTypeOf(options: OptionValues): string | undefined {
  if (!Object.prototype.hasOwnProperty.call(options, 'shoe_display_type')) return undefined;
  const value = options.shoe_display_type;
  if (value === null || value === undefined) return 'bigRoad';
  const text = typeof value === 'string' ? value : JSON.stringify(value);
  return text.replace(/^"+|"+$/g, '');
}

export function GameStrategy({ config }: { config: GamePageConfig }) {
  const { interop } = useShell();
  const alive = useAlive();
  const model = useRef<GameModel>();
  model.current ??= new GameModel(config.variant);
  const [, rerender] = useReducer((n: number) => n + 1, 0);
  const throttle = useRef<RenderThrottle>();
  throttle.current ??= new RenderThrottle(() => alive.current && rerender(undefined));
  const [displayType, setDisplayType] = useState('');

  useEffect(() => {
    let listener: EventHandle | undefined;
    (async () => {
      await interop.setParseStrategy(config.variant);
      if (!alive.current) return;
      await interop.getConnectionStatus();
      if (!alive.current) return;
      try {
        const type = displayTypeOf(await interop.getStrategyOptions());
        if (alive.current && type !== undefined) setDisplayType(type);
      } catch (error) {
        console.log(`[${config.logTag}] LoadStrategyOptions error: ${messageOf(error)}`);
      }
      if (!alive.current) return;
      const handle = await interop.listenEvent('parse_result', readParseResult, (result) => {
        if (model.current!.apply(result.data)) throttle.current!.request();
      });
      if (alive.current) listener = handle;
      else await handle.dispose();
    })().catch((error) => console.error(`[${config.logTag}] start failed: ${messageOf(error)}`));
    return () => {
      throttle.current!.cancel();
      listener?.dispose().catch(() => {});
    };
  }, []);

  const removeInactive = async () => {
    try {
      const reply = await interop.executeStrategyCommand('remove_inactive_tables', null);
      const keys = typeof reply === 'object' && reply !== null && !Array.isArray(reply) ? (reply as Record<string, unknown>).removed_keys : undefined;
      if (!Array.isArray(keys) || !alive.current) return;
      model.current!.removeKeys(keys.filter((k): k is string => typeof k === 'string' && k !== ''));
      rerender(undefined);
    } catch {
      // Failures are silent: nothing removed, no re-render.
    }
  };

  const onOptionsChanged = (values: OptionValues) => {
    const value = values.shoe_display_type;
    if (typeof value === 'string') setDisplayType(value);
  };

  const m = model.current;
  const total = m.gameTables.size;
  const activeCount = m.activeCount();
  const inactive = total - activeCount;
  const profit = profitView(m.initialBalance, m.currentBalance);
  return (
    <GameStrategyPage
      strategyId={config.variant}
      title={config.title}
      onConnectionChanged={() => rerender(undefined)}
      onOptionsChanged={onOptionsChanged}
    >
      <div class="balance-bar bg-gradient-to-r from-blue-500 to-blue-600 rounded-lg shadow p-3">
        <div class="grid grid-cols-4 gap-4">
          <BalanceCell label="초기잔고" value={<span class="text-white text-lg font-bold">{formatBalance(m.initialBalance)}</span>} />
          <BalanceCell label="현재잔고" value={<span class="text-white text-lg font-bold">{formatBalance(m.currentBalance)}</span>} />
          <BalanceCell
            label="손익금"
            value={profit ? <span class={profit.className}>{profit.text}</span> : <span class="text-blue-200">--</span>}
          />
        </div>
      </div>
      {total > 0 && (
        <div class="game-tables bg-white dark:bg-gray-800 rounded-lg shadow p-4">
          <div class="flex items-center justify-between mb-3">
            <h2 class="text-lg font-semibold text-gray-800 dark:text-white">
              Game Tables{' '}
              <span class="table-counts text-sm font-normal text-gray-500 dark:text-gray-400">
                {`(${activeCount} active / ${total} total)`}
              </span>
            </h2>
            {inactive > 0 && (
              <button
                type="button"
                class="flex items-center gap-1 px-3 py-1.5 text-sm rounded bg-red-500 text-white hover:bg-red-600"
                onClick={removeInactive}
              >
                <svg class="w-4 h-4" fill="none" stroke="currentColor" stroke-width="2" viewBox="0 0 24 24" aria-hidden="true">
                  <path stroke-linecap="round" stroke-linejoin="round" d="M19 7l-.867 12.142A2 2 0 0116.138 21H7.862a2 2 0 01-1.995-1.858L5 7m5 4v6m4-6v6m1-10V4a1 1 0 00-1-1h-4a1 1 0 00-1 1v3M4 7h16" />
                </svg>
                {`Remove Inactive (${inactive})`}
              </button>
            )}
          </div>
          <GameTablePanel
            tables={m.gameTables}
            tableInfos={m.tableInfos}
            gameSignalHistory={m.gameSignalHistory}
            shuffleStates={m.shuffleStates}
            shoeSummaries={m.shoeSummaries}
            shoeDisplayType={displayType}
          />
        </div>
      )}
      <div class="bg-white dark:bg-gray-800 rounded-lg shadow p-4">
        <h2 class="text-lg font-semibold text-gray-800 dark:text-white">Balance Monitoring Strategy</h2>
        <p class="text-sm text-gray-600 dark:text-gray-400">
          Real-time balance monitoring. Extracts balance information from wallet API responses.
        </p>
      </div>
    </GameStrategyPage>
  );
}

function BalanceCell({ label, value }: { label: string; value: preact.ComponentChildren }) {
  return (
    <div class="text-center">
      <div class="text-blue-100 text-xs font-medium">{label}</div>
      {value}
    </div>
  );
}
