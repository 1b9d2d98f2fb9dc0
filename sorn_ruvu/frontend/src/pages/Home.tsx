import { useEffect, useMemo, useReducer } from 'preact/hooks';
import { invoke } from '../bridge';
import { onTauriMessage } from '../board/dispatch';
import { onFollowMessage } from '../board/follow';
import { LoadSampleData } from '../board/sampleData';
import { runStartSequence, teardown, type SampleLoader } from '../board/startSequence';
import { BoardStore, browserPlatform } from '../board/store';
import { BoardHeader, EmptyState, ErrorLine, FollowToast } from '../components/BoardHeader';
import { Board, Toolbar } from '../components/Board';
import { LogPanel } from '../components/LogPanel';
import { SettingsPanel } from '../components/SettingsPanel';
import { StatisticsBand } from '../components/StatisticsBand';
import type { PageHandle } from '../page/pageScript';
import { paceStoreRenders } from '../page/renderPacing';

export interface HomeProps {
  // Tests pass their own store; the page makes one per page instance.
  store?: BoardStore;
  loadSampleData?: SampleLoader;
}

function pageHandle(store: BoardStore): PageHandle {
  return {
    OnTauriMessage: (payload) => onTauriMessage(store, payload),
    OnFollowMessage: (payload) => onFollowMessage(store, payload),
  };
}

function register(store: BoardStore) {
  const setDotNetObject = window.setDotNetObject;
  if (typeof setDotNetObject !== 'function') throw new Error('setDotNetObject is missing: the page script did not load');
  setDotNetObject(pageHandle(store));
}

// The board page: the frame of the board around the parts that render the
// tables, the statistics and the settings.
export function Home({ store: given, loadSampleData = LoadSampleData }: HomeProps) {
  const store = useMemo(() => given ?? new BoardStore(browserPlatform(invoke)), [given]);
  const [, rerender] = useReducer((n: number) => n + 1, 0);

  useEffect(() => {
    document.title = 'SornRuvu';
    const unsubscribe = store.onRender(paceStoreRenders(() => rerender(undefined)));
    let torn = false;
    const end = () => {
      if (torn) return;
      torn = true;
      teardown(store);
    };
    window.addEventListener('pagehide', end);
    // A registration failure is the page's own error (the error banner).
    void runStartSequence(store, () => register(store), loadSampleData);
    return () => {
      window.removeEventListener('pagehide', end);
      unsubscribe();
      end();
    };
  }, [store]);

  const forceRender = () => rerender(undefined);
  return (
    <>
      <FollowToast store={store} />
      <BoardHeader store={store} rerender={forceRender} />
      <ErrorLine store={store} />
      <StatisticsBand store={store} rerender={forceRender} />
      {store.tables.size === 0 ? (
        <EmptyState store={store} />
      ) : (
        <>
          <Toolbar store={store} rerender={forceRender} />
          <Board store={store} rerender={forceRender} />
        </>
      )}
      <LogPanel store={store} />
      <SettingsPanel store={store} rerender={forceRender} />
    </>
  );
}
