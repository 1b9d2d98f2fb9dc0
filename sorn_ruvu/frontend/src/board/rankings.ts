// The board's sections: pattern-pick rooms, the best and worst three by the
// normal win rate, the tie-pair rooms and the full list; fixed mode, hidden
// tables and view modes. Computed anew at every render, once per render.
import { checkTiePair, countResults } from './calculator';
import type { TableInfo } from './models';
import { getNormalWinRate, isPatternPick } from './patternPicks';
import type { BoardStore } from './store';

export interface Room {
  tid: string;
  table: TableInfo;
}

export type SectionKey = 'pick' | 'top' | 'bot' | 'tp' | 'all';

export interface Section {
  key: SectionKey;
  title: string;
  icon: string;
  styleClass: string;
  rooms: Room[];
}

function allRooms(store: BoardStore): Room[] {
  return [...store.tables].map(([tid, table]) => ({ tid, table }));
}

export function passesStage(filter: string, shoe: string): boolean {
  const length = [...shoe].length; // every character, ties included
  switch (filter) {
    case 'start':
      return length <= 15;
    case 'middle':
      return length >= 15 && length <= 40;
    case 'end':
      return length >= 40;
    default:
      return true;
  }
}

// Case ignored per character, no locale rules.
function containsIgnoringCase(text: string, query: string): boolean {
  const fold = (s: string) => [...s].map((ch) => ch.toLowerCase()).join('');
  return fold(text).includes(fold(query));
}

// One collator for the page: making one costs more than sorting the list.
let pageCollator: Intl.Collator | undefined;

function passesFilter(store: BoardStore, room: Room): boolean {
  return (
    store.hiddenTables.get(room.tid) !== true &&
    (store.searchQuery === '' || containsIgnoringCase(room.table.title, store.searchQuery)) &&
    passesStage(store.shoeFilter, room.table.shoe)
  );
}

export function getFilteredTables(store: BoardStore, collator = (pageCollator ??= new Intl.Collator())): Room[] {
  return allRooms(store)
    .filter((room) => passesFilter(store, room))
    .sort((a, b) => collator.compare(a.table.title, b.table.title)); // Array.prototype.sort is stable
}

// The length of getFilteredTables without its sorting.
export function countFilteredTables(store: BoardStore): number {
  let count = 0;
  for (const [tid, table] of store.tables) if (passesFilter(store, { tid, table })) count++;
  return count;
}

export function getValidRooms(store: BoardStore): Room[] {
  return allRooms(store).filter((room) => countResults(room.table.shoe) >= 1 && passesStage(store.shoeFilter, room.table.shoe));
}

function frozen(store: BoardStore, tids: string[]): Room[] | undefined {
  if (!store.isFixedMode || tids.length === 0) return undefined;
  const rooms: Room[] = [];
  for (const tid of tids) {
    const table = store.tables.get(tid);
    if (table) rooms.push({ tid, table });
  }
  return rooms;
}

function liveRanked(store: BoardStore, direction: 1 | -1): Room[] {
  const rated = getValidRooms(store).map((room) => ({ room, rate: getNormalWinRate(store, room.tid) }));
  rated.sort((a, b) => direction * (b.rate - a.rate));
  return rated.slice(0, 3).map((entry) => entry.room);
}

function liveTiePair(store: BoardStore): Room[] {
  return getValidRooms(store).filter((room) => checkTiePair(store.patternResults.get(room.tid)));
}

export function getTopRooms(store: BoardStore): Room[] {
  return frozen(store, store.fixedTopTids) ?? liveRanked(store, 1);
}

export function getBottomRooms(store: BoardStore): Room[] {
  return frozen(store, store.fixedBottomTids) ?? liveRanked(store, -1);
}

export function getTiePairRooms(store: BoardStore): Room[] {
  return frozen(store, store.fixedTiePairTids) ?? liveTiePair(store);
}

export function getPatternPickRooms(store: BoardStore): Room[] {
  return allRooms(store).filter((room) => countResults(room.table.shoe) >= 1 && isPatternPick(store, room.tid));
}

export function toggleFixedMode(store: BoardStore): void {
  store.isFixedMode = !store.isFixedMode;
  const tids = (rooms: Room[]) => rooms.map((room) => room.tid);
  if (store.isFixedMode) {
    store.fixedTopTids = tids(liveRanked(store, 1));
    store.fixedBottomTids = tids(liveRanked(store, -1));
    store.fixedTiePairTids = tids(liveTiePair(store));
  } else {
    store.fixedTopTids = [];
    store.fixedBottomTids = [];
    store.fixedTiePairTids = [];
  }
}

export function getAllSections(store: BoardStore, collator?: Intl.Collator): Section[] {
  const sections: Section[] = [];
  if (store.showPatternPickRooms) {
    const rooms = getPatternPickRooms(store);
    sections.push({ key: 'pick', title: `패턴 픽 (${rooms.length}개)`, icon: 'fa-bullseye', styleClass: 'ranking-pick', rooms });
  }
  if (store.showTopRooms) {
    sections.push({ key: 'top', title: '상위 3개 방', icon: 'fa-arrow-trend-up', styleClass: 'ranking-top', rooms: getTopRooms(store) });
  }
  if (store.showBottomRooms) {
    sections.push({ key: 'bot', title: '하위 3개 방', icon: 'fa-arrow-trend-down', styleClass: 'ranking-bottom', rooms: getBottomRooms(store) });
  }
  if (store.showTiePairRooms) {
    const rooms = getTiePairRooms(store);
    sections.push({ key: 'tp', title: `타이페어 가능 방 (${rooms.length}개)`, icon: 'fa-arrows-left-right', styleClass: 'ranking-tiepair', rooms });
  }
  sections.push({ key: 'all', title: '전체 방 목록', icon: 'fa-table-list', styleClass: '', rooms: getFilteredTables(store, collator) });
  return sections;
}

// Hidden tables: entries are never removed, they apply again when a table
// comes back.
export function toggleTableVisibility(store: BoardStore, tid: string): void {
  store.hiddenTables.set(tid, !(store.hiddenTables.get(tid) ?? false));
}

export function showAllTables(store: BoardStore): void {
  for (const tid of store.hiddenTables.keys()) store.hiddenTables.set(tid, false);
}

export function hideAllTables(store: BoardStore): void {
  for (const tid of store.tables.keys()) store.hiddenTables.set(tid, true);
}

export function hiddenCount(store: BoardStore): number {
  let count = 0;
  for (const hidden of store.hiddenTables.values()) if (hidden) count++;
  return count;
}

export function getViewMode(store: BoardStore, tid: string): string {
  return store.viewMode.get(tid) ?? store.globalViewMode;
}

export function setViewMode(store: BoardStore, tid: string, mode: string): void {
  store.viewMode.set(tid, mode);
}

export function setGlobalViewMode(store: BoardStore, mode: string): void {
  store.globalViewMode = mode;
  store.viewMode.clear();
}

export function getBeadRows(store: BoardStore, tid: string): number {
  const mode = getViewMode(store, tid);
  if (!mode.startsWith('bead')) return 6;
  const rest = mode.slice(4);
  return /^[0-9]+$/.test(rest) ? Number(rest) : 6;
}

export function getResultDisplay(result: string): { text: string; styleClass: string } {
  switch (result) {
    case 'PLAYER':
      return { text: '플레이어', styleClass: 'result-player' };
    case 'BANKER':
      return { text: '뱅커', styleClass: 'result-banker' };
    case 'TIE':
      return { text: '타이', styleClass: 'result-tie' };
    default:
      return { text: '', styleClass: '' };
  }
}

export function getLastBeadPairChar(table: TableInfo): string | undefined {
  const plate = table.beadPlate;
  if (!plate) return undefined;
  for (let c = plate.length - 1; c >= 0; c--) {
    const column = plate[c] ?? [];
    for (let r = column.length - 1; r >= 0; r--) {
      const cell = column[r];
      if (!cell || cell.length < 2 || cell === '---') continue;
      return cell[1];
    }
  }
  return undefined;
}
