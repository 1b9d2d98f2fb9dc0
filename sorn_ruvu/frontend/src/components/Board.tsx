// The toolbar (search, stage filter, view modes, tie switch), the fixed
// switch and the ranking sections with their table cards.
import { countFilteredTables, getAllSections, setGlobalViewMode, toggleFixedMode } from '../board/rankings';
import type { BoardStore } from '../board/store';
import { TableCard } from './TableCard';

interface Props {
  store: BoardStore;
  rerender: () => void;
}

const STAGES: [string, string][] = [
  ['all', '전체'],
  ['start', '시작방'],
  ['middle', '중간방'],
  ['end', '끝방'],
];

const GLOBAL_MODES: [string, string][] = [['shoe', '전체 기본'], ...[6, 5, 4, 3, 2].map((n): [string, string] => [`bead${n}`, `전체 ${n}매`])];

export function Toolbar({ store, rerender }: Props) {
  const set = (change: () => void) => () => {
    change();
    rerender();
  };
  return (
    <>
      <div class="search-filter-row">
        <div class="search-bar">
          <i class="fa-solid fa-magnifying-glass search-icon" />
          <input
            type="text"
            class="search-input"
            placeholder="방 이름 검색..."
            value={store.searchQuery}
            onInput={(event) => {
              store.searchQuery = (event.currentTarget as HTMLInputElement).value;
              rerender();
            }}
          />
          {store.searchQuery !== '' && (
            <button type="button" class="search-clear" aria-label="clear" onClick={set(() => (store.searchQuery = ''))}>
              <i class="fa-solid fa-xmark" />
            </button>
          )}
        </div>
        <div class="filter-row">
          {STAGES.map(([key, label]) => (
            <button
              type="button"
              key={key}
              class={`btn btn-xs ${store.shoeFilter === key ? 'btn-secondary' : 'btn-outline-secondary'}`}
              onClick={set(() => (store.shoeFilter = key))}
            >
              {label}
            </button>
          ))}
          <span class="filter-count">{`${countFilteredTables(store)} / ${store.tables.size}`}</span>
        </div>
      </div>
      <div class="d-flex gap-1 mb-2 align-items-center">
        {GLOBAL_MODES.map(([mode, label]) => (
          <button
            type="button"
            key={mode}
            class={`btn btn-outline-secondary btn-xs${store.globalViewMode === mode ? ' active' : ''}`}
            onClick={set(() => setGlobalViewMode(store, mode))}
          >
            {label}
          </button>
        ))}
        <span class="ms-2">|</span>
        <button
          type="button"
          class={`btn btn-xs ${store.includeTie ? 'btn-success' : 'btn-outline-secondary'}`}
          onClick={set(() => (store.includeTie = !store.includeTie))}
        >
          {`T ${store.includeTie ? '포함' : '제외'}`}
        </button>
      </div>
    </>
  );
}

export function Board({ store, rerender }: Props) {
  return (
    <>
      <div class="d-flex align-items-center gap-2 mb-2">
        <label class="fixed-toggle">
          <input
            type="checkbox"
            checked={store.isFixedMode}
            onChange={(event) => {
              toggleFixedMode(store);
              // The store decides the box, not the click.
              (event.currentTarget as HTMLInputElement).checked = store.isFixedMode;
              rerender();
            }}
          />
          <span class="fixed-toggle-label">고정</span>
        </label>
        {store.isFixedMode && (
          <span class="badge bg-info" style="font-size:0.65rem;">
            순위 고정됨
          </span>
        )}
      </div>
      {getAllSections(store).map((section) => (
        <div class="ranking-section" key={section.key} data-section={section.key}>
          <h6 class={`ranking-title ${section.styleClass}`}>
            <i class={`fa-solid ${section.icon} me-1`} />
            {section.title}
          </h6>
          {section.rooms.length > 0 ? (
            <div class="table-grid">
              {section.rooms.map((room) => (
                <TableCard key={room.tid} store={store} section={section.key} tid={room.tid} table={room.table} rerender={rerender} />
              ))}
            </div>
          ) : (
            <div class="text-muted py-2" style="font-size:0.75rem;">
              <i class="fa-solid fa-circle-info me-1" />
              데이터 없음
            </div>
          )}
        </div>
      ))}
    </>
  );
}
