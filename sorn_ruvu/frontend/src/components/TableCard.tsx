// One table card: header with status and countdown, result overlay, road
// canvas, O/X grid with pick boxes, chips and bet buttons. It keeps no state
// of its own; every action calls a board operation and renders again. The
// board renders up to once per painted frame while frames stream in, so the
// card and its heavy parts skip renders that would show the same (keyed).
import { Fragment } from 'preact';
import type { Pattern3Result, Summary } from '../board/calculator';
import {
  CHIPS,
  getBetTotal,
  getBetTypeLabel,
  getSingleBetResult,
  getTableBetSummary,
  getTableCardClass,
  placeBet,
  selectChip,
  undoBet,
} from '../board/betting';
import { formatAmount } from '../board/decimal';
import type { TableInfo } from '../board/models';
import { getPickedPatterns, getTableNormalSummary, getTableReverseSummary, type PickedPattern } from '../board/patternPicks';
import { getBeadRows, getResultDisplay, getViewMode, setViewMode, type SectionKey } from '../board/rankings';
import type { BoardStore } from '../board/store';
import { getRemainingSeconds } from '../board/tableState';
import { keyed, type Keys } from './keyed';
import { BeadPlateCanvas, ShoeCanvas } from './RoadCanvases';

interface CardProps {
  store: BoardStore;
  section: SectionKey;
  tid: string;
  table: TableInfo;
  rerender: () => void;
}

const VIEW_MODES: [string, string][] = [['shoe', '기본'], ...[6, 5, 4, 3, 2].map((n): [string, string] => [`bead${n}`, `${n}매`])];

function sideText(side: string | undefined): { text: string; styleClass: string } {
  if (side === 'P') return { text: '플레이어', styleClass: 'pv-player' };
  if (side === 'B') return { text: '뱅커', styleClass: 'pv-banker' };
  return { text: '-', styleClass: '' };
}

// Columns of three O/X entries: a column wins on any "O", loses on a value
// without "O", and counts for neither when empty.
export function chunkOutcomes(p: Pattern3Result): ('win' | 'loss' | undefined)[] {
  const columns = Math.ceil(p.next1.length / 3);
  return Array.from({ length: columns }, (_, c) => {
    const marks = [0, 1, 2].map((r) => p.next1[3 * c + r]?.ox);
    if (marks.includes('O')) return 'win';
    return marks.some((mark) => mark !== undefined) ? 'loss' : undefined;
  });
}

function countOf(shoe: string, letter: string): number {
  let n = 0;
  for (const ch of shoe) if (ch === letter) n++;
  return n;
}

function StatusBadge({ table }: { table: TableInfo }) {
  if (table.betsOpen) return <span class="status-badge status-open">OPEN</span>;
  if (table.betsClosingSoon) return <span class="status-badge status-closing">CLOSING</span>;
  if (table.betsClosed) return <span class="status-badge status-closed">CLOSED</span>;
  return null;
}

function PickList({ store, tid, picks }: { store: BoardStore; tid: string; picks: PickedPattern[] }) {
  return (
    <div class="pick-info">
      {picks.map((pick, i) => {
        const step = (
          <>
            {pick.item.pattName} <b>{pick.pickDisplayStep}</b>단계
          </>
        );
        if (pick.pendingBet === null)
          return (
            <span class="pick-tag" key={i}>
              {step} → 배팅없음
            </span>
          );
        const reverse = pick.pendingBet === 'X';
        const side = sideText((reverse ? getTableReverseSummary : getTableNormalSummary)(store, tid).pick);
        return (
          <span class="pick-tag" key={i}>
            {step} → <span class={side.styleClass}>{side.text}({reverse ? '역' : '정'})</span>
            {pick.lastResult === true ? ' ✓승리' : pick.lastResult === false ? ' ✗패배' : ''}
          </span>
        );
      })}
    </div>
  );
}

function ResultOverlay({ store, tid, table }: { store: BoardStore; tid: string; table: TableInfo }) {
  if (table.isShuffling)
    return (
      <div class="shuffle-overlay">
        <i class="fa-solid fa-shuffle me-2" />슈 교체중
      </div>
    );
  if (table.gameResult === '') return null;
  const display = getResultDisplay(table.gameResult);
  const summary = getTableBetSummary(store, tid);
  let net = null;
  if (summary.hasBets && summary.hasResult) {
    if (summary.net > 0n)
      net = (
        <>
          <div class="bet-result-win">이기셨습니다</div>
          <div class="bet-result-amount bet-result-hit">+{formatAmount(summary.net)}</div>
        </>
      );
    else if (summary.net < 0n) net = <div class="bet-result-amount bet-result-miss">{formatAmount(summary.net)}</div>;
    else net = <div class="bet-result-amount">PUSH</div>;
  }
  return (
    <div class="result-overlay">
      <span class={display.styleClass || undefined}>{display.text}</span>
      {net}
    </div>
  );
}

function shoeKeys({ store, section, tid, table }: CardProps): Keys {
  return [section, tid, table.shoe === '', getViewMode(store, tid), table.bigRoad, table.beadPlate, store.includeTie];
}

const ShoeDisplay = keyed(function ShoeDisplay({ store, section, tid, table, rerender }: CardProps) {
  if (table.shoe === '')
    return (
      <div class="text-center text-muted py-3">
        <i class="fa-solid fa-hourglass-half me-1" />슈 데이터 대기 중...
      </div>
    );
  const mode = getViewMode(store, tid);
  const rows = getBeadRows(store, tid);
  return (
    <>
      <div class="d-flex gap-1 mb-2">
        {VIEW_MODES.map(([value, label]) => (
          <button
            type="button"
            key={value}
            class={`btn btn-outline-secondary btn-xs${mode === value ? ' active' : ''}`}
            onClick={() => {
              setViewMode(store, tid, value);
              rerender();
            }}
          >
            {label}
          </button>
        ))}
      </div>
      {mode === 'shoe' ? (
        <ShoeCanvas CanvasId={`shoe-${section}-${tid}`} BigRoad={table.bigRoad} />
      ) : table.beadPlate ? (
        <BeadPlateCanvas CanvasId={`bead-${section}-${tid}-${rows}`} BeadPlate={table.beadPlate} Rows={rows} IncludeTie={store.includeTie} />
      ) : null}
    </>
  );
}, shoeKeys);

function PredictBox({ kind, summary, picked }: { kind: 'normal' | 'reverse'; summary: Summary; picked: boolean }) {
  const side = sideText(summary.pick);
  return (
    <div class={`predict-box predict-${kind}${picked ? ' pick-predict' : ''}`}>
      <div class="predict-label">{kind === 'normal' ? '정배' : '역배'}</div>
      <div class="predict-body">
        <span class={`predict-value ${side.styleClass}`}>{side.text}</span>
        <span class="predict-rate">{summary.rate}%</span>
      </div>
    </div>
  );
}

interface PatternProps {
  store: BoardStore;
  tid: string;
  table: TableInfo;
  picks: PickedPattern[];
}

function patternKeys({ store, tid, table, picks }: PatternProps): Keys {
  const cands = store.chunkCands.get(tid);
  const first = picks[0];
  return [tid, store.patternResults.get(tid), table.shoe, cands?.a, cands?.b, cands?.aCount, cands?.bCount, first !== undefined, first?.pendingBet];
}

const PatternBlock = keyed(function PatternBlock({ store, tid, table, picks }: PatternProps) {
  const result = store.patternResults.get(tid);
  if (!result) return null;
  const outcomes = chunkOutcomes(result);
  const cands = store.chunkCands.get(tid);
  const first = picks[0];
  const hasPick = first !== undefined;
  const reverse = hasPick && first.pendingBet === 'X';
  const dot = (cls: string, letter: string, count: number) => (
    <span class="pbt-item">
      <span class={`pbt-dot ${cls}`}>{letter}</span> {count}
    </span>
  );
  return (
    <div class="card-body pattern3-section">
      <div class="pbt-stats">
        {dot('pbt-p', 'P', countOf(table.shoe, 'P'))}
        {dot('pbt-b', 'B', countOf(table.shoe, 'B'))}
        {dot('pbt-t', 'T', countOf(table.shoe, 'T'))}
        <span class="pbt-separator">|</span>
        {dot('pbt-win', '승', outcomes.filter((o) => o === 'win').length)}
        {dot('pbt-loss', '패', outcomes.filter((o) => o === 'loss').length)}
        {cands && (
          <>
            <span class="pbt-separator">|</span>
            <span class={`lcc-cell${cands.aCount > cands.bCount ? ' lcc-hi' : ''}`}>
              <b>{cands.a}</b> {cands.aCount}
            </span>
            <span class="lcc-sep">|</span>
            <span class={`lcc-cell${cands.bCount > cands.aCount ? ' lcc-hi' : ''}`}>
              <b>{cands.b}</b> {cands.bCount}
            </span>
          </>
        )}
      </div>
      <div class="pattern3-detail">
        <div class="pattern3-grid-wrap">
          <table class="pattern3-grid">
            <tbody>
              {[0, 1, 2].map((r) => (
                <tr key={r}>
                  {outcomes.map((_, c) => {
                    const ox = result.next1[3 * c + r]?.ox;
                    return (
                      <td key={c} class={ox === 'O' ? 'p3-o' : ox === 'X' ? 'p3-x' : 'p3-empty'}>
                        {ox ?? ''}
                      </td>
                    );
                  })}
                </tr>
              ))}
              <tr>
                {outcomes.map((outcome, c) => (
                  <td key={c} class={outcome === 'win' ? 'p3-win' : outcome === 'loss' ? 'p3-loss' : 'p3-empty'}>
                    {outcome === 'win' ? '승' : outcome === 'loss' ? '패' : ''}
                  </td>
                ))}
              </tr>
            </tbody>
          </table>
        </div>
      </div>
      <div class="predict-row">
        {hasPick && first.pendingBet === null ? (
          <div class="predict-box">
            <div class="predict-body">
              <span class="predict-value">배팅없음</span>
            </div>
          </div>
        ) : (
          <>
            {(!hasPick || !reverse) && <PredictBox kind="normal" summary={getTableNormalSummary(store, tid)} picked={hasPick} />}
            {(!hasPick || reverse) && <PredictBox kind="reverse" summary={getTableReverseSummary(store, tid)} picked={hasPick} />}
          </>
        )}
      </div>
    </div>
  );
}, patternKeys);

const BET_BUTTONS: Record<string, [string, string]> = {
  playerPair: ['플 페어', 'btn btn-outline-primary btn-sm flex-fill bet-btn'],
  player: ['플레이어', 'btn btn-primary btn-sm flex-fill bet-btn bet-btn-main'],
  tie: ['무승부', 'btn btn-success btn-sm flex-fill bet-btn'],
  banker: ['뱅크', 'btn btn-danger btn-sm flex-fill bet-btn bet-btn-main'],
  bankerPair: ['뱅 페어', 'btn btn-outline-danger btn-sm flex-fill bet-btn'],
};
const BUTTON_ORDER = ['playerPair', 'player', 'tie', 'banker', 'bankerPair'];

const TYPE_CLASS: Record<string, string> = {
  player: 'text-primary',
  playerPair: 'text-primary',
  banker: 'text-danger',
  bankerPair: 'text-danger',
  tie: 'text-success',
};

function BetList({ store, tid }: { store: BoardStore; tid: string }) {
  const bets = store.lastBets.get(tid);
  if (!bets || bets.length === 0) return <span class="text-muted">-</span>;
  const last = new Map<string, bigint>();
  for (const bet of bets) last.set(bet.type, bet.amount); // keeps the first-seen order
  const shown = [...last].filter(([, amount]) => amount > 0n);
  return (
    <>
      {shown.map(([type, amount], i) => {
        const result = getSingleBetResult(store, tid, type);
        return (
          <Fragment key={type}>
            {i > 0 && <span class="text-muted mx-1">|</span>}
            <span class={TYPE_CLASS[type]}>
              {getBetTypeLabel(type)} {formatAmount(amount)}
            </span>
            {result.text !== '' && <span class={`ms-2 fw-bold ${result.styleClass}`}>{result.text}</span>}
          </Fragment>
        );
      })}
    </>
  );
}

function footerKeys({ store, tid, table }: CardProps): Keys {
  return [
    tid,
    table.betsOpen,
    table.betsClosingSoon,
    table.gameResult,
    table.beadPlate, // the pair bets' results
    store.selectedChip,
    getBetTotal(store, tid),
    store.betErrors.get(tid),
    store.lastBets.get(tid),
  ];
}

const Footer = keyed(function Footer({ store, tid, table, rerender }: CardProps) {
  const total = getBetTotal(store, tid);
  const error = store.betErrors.get(tid);
  const enabled = table.betsOpen || table.betsClosingSoon;
  const act = (action: Promise<void>) => {
    rerender();
    void action.then(rerender);
  };
  return (
    <div class="card-footer">
      <div class="chip-row">
        {CHIPS.map((chip) => (
          <button
            type="button"
            key={chip.label}
            class={`chip-btn${chip.value === store.selectedChip ? ' chip-selected' : ''}`}
            onClick={() => {
              selectChip(store, chip.value);
              rerender();
            }}
          >
            {chip.label}
          </button>
        ))}
      </div>
      <div class="bet-amount-bar">
        <span class="bet-amount">{formatAmount(total > 0n ? total : store.selectedChip)}</span>
        {total > 0n && (
          <button type="button" class="btn btn-outline-secondary btn-xs" onClick={() => act(undoBet(store, tid))}>
            <i class="fa-solid fa-rotate-left" />
            이전취소
          </button>
        )}
      </div>
      <div class="bet-btn-wrapper">
        {error !== undefined && <div class="bet-error-tooltip">{error}</div>}
        <div class="d-flex gap-2 justify-content-center">
          {BUTTON_ORDER.map((type) => (
            <button type="button" key={type} class={BET_BUTTONS[type][1]} disabled={!enabled} onClick={() => act(placeBet(store, tid, type))}>
              {BET_BUTTONS[type][0]}
            </button>
          ))}
        </div>
      </div>
      <div class="bet-info-row text-center small mt-1">
        <BetList store={store} tid={tid} />
      </div>
    </div>
  );
}, footerKeys);

function pickKeys(picks: PickedPattern[]): Keys {
  return picks.flatMap((pick) => [pick.item, pick.pickDisplayStep, pick.pendingBet, pick.lastResult]);
}

// What the card's content shows outside its keyed parts, then the parts' own
// keys. The countdown and the frame's class are the card's own: a countdown
// ticking on every card leaves the content alone.
function contentKeys(props: CardProps): Keys {
  const { store, section, tid, table } = props;
  const picks = getPickedPatterns(store, tid);
  return [
    section,
    tid,
    table.title,
    table.betsOpen,
    table.betsClosingSoon,
    table.betsClosed,
    table.gameNo,
    table.isShuffling,
    table.gameResult,
    table.beadPlate,
    table.shoe,
    store.patternResults.get(tid), // the pick tags' sides
    store.lastBets.get(tid),
    ...pickKeys(picks),
    ...shoeKeys(props),
    ...patternKeys({ store, tid, table, picks }),
    ...footerKeys(props),
  ];
}

const CardContent = keyed(function CardContent(props: CardProps) {
  const { store, section, tid, table } = props;
  const picks = getPickedPatterns(store, tid);
  return (
    <>
      <div class="card-header">
        <div class="d-flex justify-content-between align-items-center">
          <span class="fw-bold">
            <i class="fa-solid fa-table me-1" />
            {table.title}
          </span>
          <small class="text-muted">{[...tid].slice(0, 8).join('')}</small>
        </div>
        <div class="card-status-row">
          <span class="status-col">
            <StatusBadge table={table} />
          </span>
          <span class="gameno-col">{table.gameNo !== '' && <small class="text-warning">#{table.gameNo}</small>}</span>
        </div>
        {section === 'pick' && picks.length > 0 && <PickList store={store} tid={tid} picks={picks} />}
      </div>
      <div class="card-body p-2" style="position:relative;">
        <ResultOverlay store={store} tid={tid} table={table} />
        <ShoeDisplay {...props} />
      </div>
      <PatternBlock store={store} tid={tid} table={table} picks={picks} />
      <Footer {...props} />
    </>
  );
}, contentKeys);

function cardKeys(props: CardProps): Keys {
  const { store, tid } = props;
  return [getRemainingSeconds(store, tid), getTableCardClass(store, tid), ...contentKeys(props)];
}

export const TableCard = keyed(function TableCard(props: CardProps) {
  const { store, tid } = props;
  const seconds = getRemainingSeconds(store, tid);
  return (
    <div class="table-card-wrap">
      <div class={`card table-card ${getTableCardClass(store, tid)}`}>
        {seconds > 0 && (
          <div class="countdown-overlay">
            <span class="countdown-badge">{seconds}</span>
          </div>
        )}
        <CardContent {...props} />
      </div>
    </div>
  );
}, cardKeys);
