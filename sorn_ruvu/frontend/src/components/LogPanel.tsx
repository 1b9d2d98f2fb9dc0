import type { BoardStore } from '../board/store';
import { keyed } from './keyed';

// The panel opens and closes through the style kit's collapse script, which
// keeps its state in the element's class. The class given here never
// changes, so a render never closes an open panel.
export const LogPanel = keyed(function LogPanel({ store }: { store: BoardStore }) {
  const lines = store.log.lines;
  return (
    <div class="mt-3">
      <button type="button" class="btn btn-sm btn-outline-secondary" data-bs-toggle="collapse" data-bs-target="#logPanel">
        <i class="fa-solid fa-terminal me-1" />
        {`로그 (${lines.length})`}
      </button>
      <div class="collapse mt-2" id="logPanel">
        <div class="log-panel">
          {lines.map((line, index) => (
            <div class="log-entry" key={index}>
              <small>{line}</small>
            </div>
          ))}
        </div>
      </div>
    </div>
  );
}, ({ store }) => [store.log.added]);
