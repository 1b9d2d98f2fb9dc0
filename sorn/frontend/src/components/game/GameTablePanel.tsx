// One card per followed table, in the order of the table map: name and
// active state, the road, and the current game with its signals, countdown,
// result, shuffle state, shoe summary and cards.
import { useEffect, useReducer, useRef } from 'preact/hooks';
import { cardParts, resultClass, signalClass, timerClass } from '../../game/classes';
import { countdownKey, Countdowns } from '../../game/countdown';
import { isComplete, type GameSignalState, type ShoeSummary, type StatisticData, type TableInfo } from '../../game/models';
import { BeadPlateDisplay, BigRoadDisplay, ShoeStringDisplay } from './RoadDisplays';

export interface GameTablePanelProps {
  tables: ReadonlyMap<string, string>;
  tableInfos: ReadonlyMap<string, TableInfo>;
  gameSignalHistory: ReadonlyMap<string, GameSignalState[]>;
  shuffleStates: ReadonlyMap<string, boolean>;
  shoeSummaries: ReadonlyMap<string, ShoeSummary>;
  shoeDisplayType: string;
}

export function GameTablePanel(props: GameTablePanelProps) {
  const countdowns = useRef<Countdowns>();
  countdowns.current ??= new Countdowns();
  const [, tickRender] = useReducer((n: number) => n + 1, 0);
  countdowns.current.update(props.gameSignalHistory);

  useEffect(() => {
    const timer = setInterval(() => {
      if (countdowns.current!.tick()) tickRender(undefined);
    }, 1000);
    return () => clearInterval(timer);
  }, []);

  const cards = [];
  for (const [key, name] of props.tables) {
    cards.push(<TableCard key={key} tableKey={key} name={name} props={props} countdowns={countdowns.current} />);
  }
  return <div class="flex flex-wrap gap-4 justify-center">{cards}</div>;
}

interface TableCardProps {
  tableKey: string;
  name: string;
  props: GameTablePanelProps;
  countdowns: Countdowns;
}

function TableCard({ tableKey, name, props, countdowns }: TableCardProps) {
  const info = props.tableInfos.get(tableKey);
  const hasInfo = info !== undefined;
  const active = !!info?.active;
  const lookupId = info?.tableId ? info.tableId : tableKey;
  const games = props.gameSignalHistory.get(lookupId);
  const game = games && games.length > 0 ? games[games.length - 1] : undefined;
  const summary = props.shoeSummaries.get(lookupId);
  const cardClass =
    'game-panel w-[480px] h-90 flex flex-col rounded-lg border-2 shadow-md transition-all duration-200 hover:shadow-lg ' +
    (active
      ? 'bg-white dark:bg-gray-800 border-green-500 dark:border-green-400'
      : 'bg-gray-100 dark:bg-gray-800/50 border-gray-300 dark:border-gray-600 opacity-60');
  const headerClass = active
    ? 'bg-gradient-to-r from-green-500 to-green-600 dark:from-green-600 dark:to-green-700'
    : 'bg-gradient-to-r from-gray-400 to-gray-500 dark:from-gray-600 dark:to-gray-700';
  return (
    <div id={'panel-' + tableKey} class={cardClass}>
      <div class={headerClass + ' flex items-center justify-between gap-2 px-3 py-2 rounded-t-md'}>
        <span class="table-name text-white font-semibold truncate" title={name}>
          {name}
        </span>
        {active && <span class="px-2 py-0.5 rounded bg-white/20 text-white text-xs font-bold">ACTIVE</span>}
      </div>
      <div class="flex-1 overflow-auto p-2 space-y-2">
        <RoadBlock type={props.shoeDisplayType} statistic={info?.statistic} />
        {game ? (
          <GameSection
            game={game}
            lookupId={lookupId}
            shuffling={lookupId !== '' && props.shuffleStates.get(lookupId) === true}
            summary={summary}
            countdowns={countdowns}
          />
        ) : (
          <div class="space-y-2 animate-pulse">
            <div class="h-4 bg-gray-200 dark:bg-gray-700 rounded"></div>
            <div class="h-4 bg-gray-200 dark:bg-gray-700 rounded w-2/3"></div>
          </div>
        )}
      </div>
      <div class="flex items-center justify-between px-3 py-1.5 border-t border-gray-200 dark:border-gray-700 text-xs">
        {active ? (
          <span class="text-green-600 dark:text-green-400">Active</span>
        ) : hasInfo ? (
          <span class="text-yellow-600 dark:text-yellow-400">Config OK (inactive)</span>
        ) : (
          <span class="text-gray-500 dark:text-gray-400">Waiting config...</span>
        )}
        <span
          class={
            'status-dot w-2 h-2 rounded-full ' +
            (active ? 'bg-green-500' : hasInfo ? 'bg-yellow-500' : 'bg-gray-300 dark:bg-gray-600')
          }
        ></span>
      </div>
    </div>
  );
}

function RoadBlock({ type, statistic }: { type: string; statistic?: StatisticData }) {
  return (
    <div class="shoe-display-panel">
      {type === 'shoe' ? (
        <ShoeStringDisplay shoe={statistic?.shoe ?? ''} />
      ) : type === 'beadPlate' ? (
        <BeadPlateDisplay data={statistic?.beadPlate ?? []} />
      ) : (
        <BigRoadDisplay data={statistic?.bigRoad ?? []} />
      )}
    </div>
  );
}

interface GameSectionProps {
  game: GameSignalState;
  lookupId: string;
  shuffling: boolean;
  summary?: ShoeSummary;
  countdowns: Countdowns;
}

const DOT_OFF = 'bg-gray-300 dark:bg-gray-600';

function GameSection({ game, lookupId, shuffling, summary, countdowns }: GameSectionProps) {
  const remaining = game.betsClosedReceived ? undefined : countdowns.counting(countdownKey(lookupId, game.gameId));
  const counting = remaining !== undefined;
  const allFlags = game.betsOpenReceived && game.betsClosingSoonReceived && game.betsClosedReceived;
  return (
    <div class="game-section space-y-2">
      <div class="flex items-center justify-between text-sm text-gray-700 dark:text-gray-300">
        <span class="game-id font-mono">{'Game #' + game.gameId}</span>
        {isComplete(game) && (
          <span class="px-2 py-0.5 rounded bg-purple-100 dark:bg-purple-900/40 text-purple-800 dark:text-purple-300 text-xs font-bold">
            COMPLETE
          </span>
        )}
      </div>
      <div class="flex items-stretch gap-1.5">
        <Box label="game" class={signalClass(game.gameValue !== undefined) + ' p-1.5 rounded w-24'}>
          {game.gameValue ?? '-'}
        </Box>
        <Box label="timer" class={timerClass(counting, game.timerValue !== undefined) + ' p-1.5 rounded w-14'}>
          {counting ? (
            <span class="font-bold animate-pulse">{remaining + 's'}</span>
          ) : game.betsClosedReceived ? (
            <span class="text-gray-400">0s</span>
          ) : game.timerValue !== undefined ? (
            game.timerValue + 's'
          ) : (
            '-'
          )}
        </Box>
        <div class="flex flex-col justify-center gap-0.5">
          <span title="OPEN" class={'signal-dot w-2 h-2 rounded-full ' + (game.betsOpenReceived ? 'bg-green-500' : DOT_OFF)}></span>
          <span title="SOON" class={'signal-dot w-2 h-2 rounded-full ' + (game.betsClosingSoonReceived ? 'bg-yellow-500' : DOT_OFF)}></span>
          <span title="CLOSED" class={'signal-dot w-2 h-2 rounded-full ' + (game.betsClosedReceived ? 'bg-red-500' : DOT_OFF)}></span>
        </div>
        <div title="Bet Info" class="bet-box flex items-center px-1.5 text-xs font-mono text-gray-400 dark:text-gray-500">
          {allFlags ? 'NO-BET' : '-'}
        </div>
        <Box
          label="result"
          class={
            signalClass(game.gameResultValue !== undefined) + ' ' + resultClass(game.gameResultValue) + ' p-1.5 rounded flex-1'
          }
        >
          {game.gameResultValue !== undefined ? game.gameResultValue.toUpperCase() : '-'}
        </Box>
      </div>
      {shuffling ? (
        <div class="shuffle-banner flex items-center justify-center gap-2 p-2 rounded bg-gradient-to-r from-yellow-400 to-orange-500 text-white">
          <svg class="w-4 h-4 animate-spin" fill="none" viewBox="0 0 24 24" aria-hidden="true">
            <circle cx="12" cy="12" r="10" stroke="currentColor" stroke-width="4" class="opacity-25"></circle>
            <path fill="currentColor" d="M4 12a8 8 0 018-8v4a4 4 0 00-4 4H4z" class="opacity-75"></path>
          </svg>
          <span class="font-bold uppercase">Shuffling...</span>
        </div>
      ) : (
        <>
          {summary && <SummaryLine summary={summary} />}
          {game.dealingStarted && (game.playerCards.length > 0 || game.bankerCards.length > 0) && <CardsBlock game={game} />}
        </>
      )}
    </div>
  );
}

function Box({ label, class: className, children }: { label: string; class: string; children: preact.ComponentChildren }) {
  return (
    <div class={'box-' + label + ' ' + className}>
      <div class="text-[10px] uppercase opacity-70">{label}</div>
      <div class="font-mono text-sm">{children}</div>
    </div>
  );
}

function SummaryLine({ summary }: { summary: ShoeSummary }) {
  return (
    <div class="shoe-summary text-center text-xs text-gray-600 dark:text-gray-300 space-x-2">
      <span>Summary:</span>
      <span class="text-blue-600 dark:text-blue-400">P {summary.playerWinCounter}</span>
      <span class="text-red-600 dark:text-red-400">B {summary.bankerWinCounter}</span>
      <span class="text-green-600 dark:text-green-400">T {summary.tieCounter}</span>
      <span>|</span>
      <span>{summary.totalGames + ' games'}</span>
    </div>
  );
}

// Totals are shown modulo 10, as baccarat counts them.
function mod10(n: number): number {
  return ((n % 10) + 10) % 10;
}

function CardsBlock({ game }: { game: GameSignalState }) {
  return (
    <div class="cards-block flex gap-1">
      <div class="player-side relative flex-1 flex items-center gap-1 p-1.5 rounded bg-blue-50 dark:bg-blue-900/20 overflow-hidden">
        <span class="absolute inset-0 flex items-center justify-center text-2xl font-black text-blue-500/10 select-none">PLAYER</span>
        <span class="player-total w-6 h-6 flex items-center justify-center rounded-full bg-blue-500 text-white text-xs font-bold">
          {mod10(game.playerTotal)}
        </span>
        {game.playerCards.map((card, i) => (
          <Card key={i} card={card} />
        ))}
      </div>
      <div class="banker-side relative flex-1 flex items-center justify-end gap-1 p-1.5 rounded bg-red-50 dark:bg-red-900/20 overflow-hidden">
        <span class="absolute inset-0 flex items-center justify-center text-2xl font-black text-red-500/10 select-none">BANKER</span>
        {game.bankerCards.map((card, i) => (
          <Card key={i} card={card} />
        ))}
        <span class="banker-total w-6 h-6 flex items-center justify-center rounded-full bg-red-500 text-white text-xs font-bold">
          {mod10(game.bankerTotal)}
        </span>
      </div>
    </div>
  );
}

function Card({ card }: { card: string }) {
  const parts = cardParts(card);
  return (
    <span class="game-card relative px-1.5 py-0.5 rounded text-sm font-mono bg-white dark:bg-gray-700 shadow-sm">
      {parts ? (
        <>
          <span class={parts.suitClass}>{parts.suit}</span>
          <span class={parts.rankClass}>{parts.rank}</span>
        </>
      ) : (
        card
      )}
    </span>
  );
}
