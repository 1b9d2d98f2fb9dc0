import { describe, expect, it } from 'vitest';
import type { Pattern3Result } from './calculator';
import { newTable, type TableInfo } from './models';
import {
  getAllSections,
  getBeadRows,
  getBottomRooms,
  getFilteredTables,
  getLastBeadPairChar,
  getPatternPickRooms,
  getTiePairRooms,
  getTopRooms,
  hiddenCount,
  hideAllTables,
  setGlobalViewMode,
  setViewMode,
  showAllTables,
  toggleFixedMode,
  toggleTableVisibility,
} from './rankings';
import { fakeStore } from './testing';

// A pattern result whose normal win rate is `rate` percent (3 to 97) and
// whose last two triplets differ, so it fails the tie-pair test.
function rated(rate: number): Pattern3Result {
  const marks = 'O'.repeat(rate - 3) + 'X'.repeat(97 - rate) + 'XXXOOO';
  return { next1: [...marks].map((ox) => ({ ox: ox as 'O' | 'X' })), next2: [] };
}
const TIE_PAIR: Pattern3Result = { next1: ['O', 'X', 'O', 'O', 'X', 'O'].map((ox) => ({ ox: ox as 'O' | 'X' })), next2: [] };

interface Spec {
  tid: string;
  title?: string;
  shoe?: string;
  rate?: number;
  tiePair?: boolean;
  pick?: boolean;
}

function board(...specs: Spec[]) {
  const { store } = fakeStore();
  for (const spec of specs) put(store, spec);
  store.selectedPatterns.set('a', true);
  return store;
}

function put(store: ReturnType<typeof fakeStore>['store'], spec: Spec) {
  store.tables.set(spec.tid, { ...newTable(spec.tid, spec.title ?? spec.tid), shoe: spec.shoe ?? 'PB' });
  if (spec.tiePair) store.patternResults.set(spec.tid, TIE_PAIR);
  else if (spec.rate !== undefined) store.patternResults.set(spec.tid, rated(spec.rate));
  if (spec.pick) {
    const row = { pattCode: 'a', dStep: 1, pendingBet: null, isPick: true, pickDisplayStep: 1, lastResult: null };
    store.patternSteps.set(spec.tid, new Map([['a', row]]));
  }
}

const tids = (rooms: { tid: string }[]) => rooms.map((room) => room.tid);

describe('rankings', () => {
  it('ranks valid rooms stably in both directions, three at most', () => {
    const store = board({ tid: 'a', rate: 50 }, { tid: 'b', rate: 50 }, { tid: 'c', rate: 70 }, { tid: 'd', rate: 50 }, { tid: 'e', rate: 10 });
    expect(tids(getTopRooms(store))).toEqual(['c', 'a', 'b']);
    expect(tids(getBottomRooms(store))).toEqual(['e', 'a', 'b']);
    const equal = board({ tid: 'a', rate: 50 }, { tid: 'b', rate: 50 }, { tid: 'c', rate: 50 }, { tid: 'd', rate: 50 });
    expect(tids(getTopRooms(equal))).toEqual(['a', 'b', 'c']);
    expect(tids(getBottomRooms(equal))).toEqual(['a', 'b', 'c']);
  });

  it('gives fewer than three rooms to both sections; a ties-only shoe ranks nowhere but is listed', () => {
    const store = board({ tid: 'a', rate: 20 }, { tid: 'b', rate: 80 }, { tid: 't', shoe: 'TT', rate: 97, pick: true });
    expect(tids(getTopRooms(store))).toEqual(['b', 'a']);
    expect(tids(getBottomRooms(store))).toEqual(['a', 'b']);
    expect(getPatternPickRooms(store)).toEqual([]);
    expect(tids(getFilteredTables(store))).toEqual(['a', 'b', 't']);
  });

  it.each([
    ['start', 15, true],
    ['middle', 15, true],
    ['end', 15, false],
    ['middle', 40, true],
    ['end', 40, true],
    ['start', 40, false],
    ['start', 0, true],
    ['middle', 0, false],
    ['end', 0, false],
    ['bogus', 3, true],
  ])('stage %s with a shoe of %i characters: listed %s', (filter, length, listed) => {
    const store = board({ tid: 'a', shoe: 'T'.repeat(length) });
    store.shoeFilter = filter;
    expect(tids(getFilteredTables(store))).toEqual(listed ? ['a'] : []);
  });

  it('narrows only the full list by hidden flags and search; the stage narrows all but the picks', () => {
    const store = board(
      { tid: 'a', title: 'Speed BACCARAT', rate: 60, tiePair: true, pick: true },
      { tid: 'b', title: 'Lightning', shoe: 'PBPBPBPBPBPBPBPBPBPBPB', rate: 40, pick: true },
    );
    toggleTableVisibility(store, 'a');
    store.searchQuery = 'light';
    expect(tids(getFilteredTables(store))).toEqual(['b']);
    expect(tids(getTopRooms(store))).toEqual(['a', 'b']);
    expect(tids(getTiePairRooms(store))).toEqual(['a']);
    expect(tids(getPatternPickRooms(store))).toEqual(['a', 'b']);
    store.searchQuery = 'bacc';
    toggleTableVisibility(store, 'a');
    expect(tids(getFilteredTables(store))).toEqual(['a']);
    store.shoeFilter = 'middle';
    expect(tids(getTopRooms(store))).toEqual(['b']);
    expect(tids(getTiePairRooms(store))).toEqual([]);
    expect(tids(getPatternPickRooms(store))).toEqual(['a', 'b']);
  });

  it('sorts the full list by the collation, stably', () => {
    const store = board({ tid: '1', title: 'b' }, { tid: '2', title: 'A' }, { tid: '3', title: 'a' }, { tid: '4', title: 'a' });
    const collator = new Intl.Collator('en', { sensitivity: 'base' });
    expect(tids(getFilteredTables(store, collator))).toEqual(['2', '3', '4', '1']);
  });
});

describe('fixed mode', () => {
  it('freezes top, bottom and tie-pair members in order; a table that leaves comes back at its place', () => {
    const store = board({ tid: 'a', rate: 90, tiePair: true }, { tid: 'b', rate: 50 }, { tid: 'c', rate: 10 }, { tid: 'd', rate: 30 });
    toggleFixedMode(store);
    expect(store.fixedTopTids).toEqual(['a', 'b', 'd']);
    expect(store.fixedBottomTids).toEqual(['c', 'd', 'b']);
    expect(store.fixedTiePairTids).toEqual(['a']);
    put(store, { tid: 'c', rate: 95 });
    hideAllTables(store);
    store.shoeFilter = 'end';
    const saved = store.tables.get('b') as TableInfo;
    store.tables.delete('b');
    expect(tids(getTopRooms(store))).toEqual(['a', 'd']);
    store.tables.set('b', saved);
    expect(tids(getTopRooms(store))).toEqual(['a', 'b', 'd']);
    expect(tids(getBottomRooms(store))).toEqual(['c', 'd', 'b']);
    toggleFixedMode(store);
    expect([store.fixedTopTids, store.fixedBottomTids, store.fixedTiePairTids]).toEqual([[], [], []]);
    expect(getTopRooms(store)).toEqual([]);
  });

  it('leaves a list frozen empty live', () => {
    const store = board({ tid: 'a', shoe: 'TT' });
    toggleFixedMode(store);
    expect(store.isFixedMode).toBe(true);
    put(store, { tid: 'b', rate: 10, tiePair: true });
    expect(tids(getTopRooms(store))).toEqual(['b']);
    expect(tids(getTiePairRooms(store))).toEqual(['b']);
  });
});

describe('sections', () => {
  it('comes in order with the titles and classes; switches leave sections out, the full list always comes', () => {
    const store = board({ tid: 'a', rate: 10, pick: true });
    const heads = getAllSections(store).map(({ key, title, icon, styleClass, rooms }) => [key, title, icon, styleClass, rooms.length]);
    expect(heads).toEqual([
      ['pick', '패턴 픽 (1개)', 'fa-bullseye', 'ranking-pick', 1],
      ['top', '상위 3개 방', 'fa-arrow-trend-up', 'ranking-top', 1],
      ['bot', '하위 3개 방', 'fa-arrow-trend-down', 'ranking-bottom', 1],
      ['tp', '타이페어 가능 방 (0개)', 'fa-arrows-left-right', 'ranking-tiepair', 0],
      ['all', '전체 방 목록', 'fa-table-list', '', 1],
    ]);
    store.showPatternPickRooms = store.showTopRooms = store.showBottomRooms = store.showTiePairRooms = false;
    expect(getAllSections(store).map((section) => section.key)).toEqual(['all']);
  });

  it('keeps hidden entries across toggles and counts those that are on', () => {
    const store = board({ tid: 'a' }, { tid: 'b' });
    toggleTableVisibility(store, 'x');
    hideAllTables(store);
    expect(hiddenCount(store)).toBe(3);
    showAllTables(store);
    expect([...store.hiddenTables]).toEqual([['x', false], ['a', false], ['b', false]]);
    toggleTableVisibility(store, 'a');
    expect(hiddenCount(store)).toBe(1);
  });

  it('reads view modes and bead rows; the global mode discards every card choice', () => {
    const store = board({ tid: 'a' }, { tid: 'b' });
    setViewMode(store, 'a', 'bead3');
    setViewMode(store, 'b', 'bead');
    expect([getBeadRows(store, 'a'), getBeadRows(store, 'b')]).toEqual([3, 6]);
    setGlobalViewMode(store, 'bead4');
    expect([getBeadRows(store, 'a'), getBeadRows(store, 'b')]).toEqual([4, 4]);
    setViewMode(store, 'a', 'shoe');
    expect(getBeadRows(store, 'a')).toBe(6);
  });
});

describe('getLastBeadPairChar', () => {
  it.each([
    [undefined, undefined],
    [[['---', '---']], undefined],
    [[['BPN', 'RBN', '---'], ['---', '---']], 'B'],
    [[['RBN'], ['GPN', '', 'X', '---']], 'P'],
  ])('plate %j gives %j', (plate, mark) => {
    expect(getLastBeadPairChar({ ...newTable('t', 't'), beadPlate: plate as string[][] | undefined })).toBe(mark);
  });
});
