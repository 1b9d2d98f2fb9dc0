import { roundedRate } from '../board/calculator';
import type { StepStatsEntry } from '../board/models';
import { getAggregateStepStats } from '../board/patternPicks';
import type { BoardStore } from '../board/store';

function chevron(open: boolean) {
  return <i class={`fa-solid ${open ? 'fa-chevron-up' : 'fa-chevron-down'} me-1`} />;
}

function CountCell({ entry }: { entry: StepStatsEntry }) {
  const rate = roundedRate(entry.winCount, entry.winCount + entry.drawCount + entry.loseCount);
  return (
    <td>
      <span class="ss-win">{entry.winCount}</span>/<span class="ss-draw">{entry.drawCount}</span>/
      <span class="ss-lose">{entry.loseCount}</span> <span class="ss-rate">({rate}%)</span>
    </td>
  );
}

// Pick, win and lose counts per selected pattern, and the win/draw/lose
// counts per step with a total row. Steps are stored from 0; the header
// numbers them from 1.
export function StatisticsBand({ store, rerender }: { store: BoardStore; rerender: () => void }) {
  const stats = store.patternStatsList.filter((entry) => store.isSelected(entry.pattCode));
  if (stats.length === 0) return null;
  const steps = store.stepStatsList.filter((entry) => store.isSelected(entry.pattCode));
  const maxSteps = steps.reduce((max, entry) => Math.max(max, entry.maxSteps), 0);
  const columns = Array.from({ length: maxSteps }, (_, k) => k);
  return (
    <>
      <div class="step-stats-toggle">
        <button
          class="btn btn-outline-secondary btn-sm"
          onClick={() => {
            store.showPatternStats = !store.showPatternStats;
            rerender();
          }}
        >
          {chevron(store.showPatternStats)}분석별 통계
        </button>
        <button
          class="btn btn-outline-secondary btn-sm"
          onClick={() => {
            store.showStepStatsTable = !store.showStepStatsTable;
            rerender();
          }}
        >
          {chevron(store.showStepStatsTable)}단계별 승/무/패
        </button>
      </div>
      {store.showPatternStats && (
        <div class="pattern-stats-bar">
          {stats.map((entry) => (
            <div class="pattern-stat-item" key={entry.pattCode}>
              <span class="ps-name">{entry.pattName}</span>
              <span class="ps-pick" title="픽 횟수">
                {entry.pickCount}
              </span>
              <span class="ps-win" title="승 횟수">
                {entry.winCount}
              </span>
              <span class="ps-lose" title="패 횟수">
                {entry.loseCount}
              </span>
            </div>
          ))}
        </div>
      )}
      {store.showStepStatsTable && steps.length > 0 && (
        <div class="step-stats-table-wrap">
          <table class="step-stats-table">
            <thead>
              <tr>
                <th class="ss-label-col">분석/단계</th>
                {columns.map((k) => (
                  <th key={k}>{`${k + 1}단계`}</th>
                ))}
              </tr>
            </thead>
            <tbody>
              <tr class="ss-row-total">
                <td class="ss-label-col ss-label-total">합계</td>
                {columns.map((k) => (
                  <CountCell key={k} entry={getAggregateStepStats(store, k)} />
                ))}
              </tr>
              {steps.map((entry) => (
                <tr key={entry.pattCode}>
                  <td class="ss-label-col">{entry.pattName}</td>
                  {columns.map((k) => {
                    if (k >= entry.maxSteps) return <td key={k} />;
                    const counts = entry.steps.get(String(k));
                    return counts ? (
                      <CountCell key={k} entry={counts} />
                    ) : (
                      <td key={k} class="ss-empty">
                        0/0/0 (0%)
                      </td>
                    );
                  })}
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </>
  );
}
