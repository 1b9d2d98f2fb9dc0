// The state of the board page `Home`, in a plain object that tests drive
// without a DOM. The operations live in their own modules (table state,
// connection, pattern picks, dispatch); each asks for a render itself when
// it changes state outside a dispatched frame or a user action.
import type { Pattern3Result } from './calculator';
import { Decimal } from './decimal';
import type {
  ChunkCandidates,
  PatternItem,
  PatternServiceInfo,
  PatternStats,
  PatternStepResult,
  PatternStepStatsResult,
  TableInfo,
} from './models';
import { PageLog } from './pageLog';

// One bet type of a table with its accumulated amount as last sent.
export interface PlacedBet {
  type: string;
  amount: bigint;
}

// What the page needs from its surroundings; tests pass doubles.
export interface BoardPlatform {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  now(): number; // ms since the epoch
  setInterval(callback: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
  setTimeout(callback: () => void, ms: number): void;
  playPickAlarm(): unknown;
  console(line: string): void;
}

export function browserPlatform(invoke: BoardPlatform['invoke']): BoardPlatform {
  return {
    invoke,
    now: () => Date.now(),
    setInterval: (callback, ms) => window.setInterval(callback, ms),
    clearInterval: (handle) => window.clearInterval(handle as number),
    setTimeout: (callback, ms) => void window.setTimeout(callback, ms),
    playPickAlarm: () => window.playPickAlarm?.(),
    console: (line) => console.info(line),
  };
}

export class BoardStore {
  // Table state
  tables = new Map<string, TableInfo>();
  timerTargets = new Map<string, number>(); // tid -> deadline, ms since the epoch
  tickTimer: unknown = undefined;
  initialBalance: Decimal | undefined = undefined;
  currentBalance: Decimal = Decimal.zero;
  userId = '';
  strategyCode = '';
  useIndividualBet = false;
  isMaster = false;

  // Bets of each table (filled by manual betting); the table handlers clear them.
  selectedChip = 1000n;
  lastBets = new Map<string, PlacedBet[]>();
  pendingBets = new Map<string, PlacedBet[]>();
  betClickHistory = new Map<string, string[]>();
  betAmounts = new Map<string, Map<string, bigint>>();
  betErrors = new Map<string, string>();
  followBetTables = new Set<string>();

  // Follow relay (set by the follow part of the board; the header shows them)
  isFollowConnected = false;
  isFollowing = false;
  followTarget = '';
  // The channel a follower joined: relayed bets of other channels are not copied.
  joinedChannel = '';
  followStatusMessage = '';
  masterList: string[] = [];
  followMultiplier = 1;
  followToast = '';

  // Connection and settings
  isConnected = false;
  statusMessage = '연결 대기 중';
  lastError = '';
  showSettingsPanel = false;
  wsPort = 9001;
  wsPortSaved = false;
  showTopRooms = true;
  showBottomRooms = true;
  showTiePairRooms = true;
  showPatternPickRooms = true;
  enablePickAlarm = true;

  // Sections, rankings and view modes (memory only)
  searchQuery = '';
  shoeFilter = 'all';
  hiddenTables = new Map<string, boolean>();
  isFixedMode = false;
  fixedTopTids: string[] = [];
  fixedBottomTids: string[] = [];
  fixedTiePairTids: string[] = [];
  globalViewMode = 'shoe';
  viewMode = new Map<string, string>();
  includeTie = true;

  // Pattern picks
  patternResults = new Map<string, Pattern3Result>();
  serverPatterns: PatternItem[] = [];
  isPatternLoaded = false;
  selectedPatterns = new Map<string, boolean>();
  patternSteps = new Map<string, Map<string, PatternStepResult>>();
  prevPickTids = new Set<string>();
  patternStatsList: PatternStats[] = [];
  stepStatsList: PatternStepStatsResult[] = [];
  chunkCands = new Map<string, ChunkCandidates>();
  patternService: PatternServiceInfo | undefined = undefined;

  // Statistics band switches
  showPatternStats = false;
  showStepStatsTable = false;

  readonly log: PageLog;
  private readonly renderListeners = new Set<() => void>();

  constructor(readonly platform: BoardPlatform) {
    this.log = new PageLog(() => new Date(platform.now()), platform.console);
  }

  get profitLoss(): Decimal {
    return this.initialBalance ? this.currentBalance.minus(this.initialBalance) : Decimal.zero;
  }

  addLog(message: string): void {
    this.log.add(message);
  }

  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T> {
    return this.platform.invoke(command, args) as Promise<T>;
  }

  onRender(listener: () => void): () => void {
    this.renderListeners.add(listener);
    return () => this.renderListeners.delete(listener);
  }

  requestRender(): void {
    for (const listener of [...this.renderListeners]) listener();
  }

  isSelected(code: string): boolean {
    return this.selectedPatterns.get(code) === true;
  }
}
