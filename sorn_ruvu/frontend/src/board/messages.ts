// Readers of the signal frames. Each reads the whole frame before the
// handler changes anything, so a frame of the wrong shape changes nothing.
// A number where text is expected reads as its decimal text; any other
// type fails the frame.
import { Decimal } from './decimal';
import { describe, Json, JsonError, JsonNumber, JsonObject, objectOf, textMember } from './json';
import { newTable, type Road, type TableInfo } from './models';

function text(object: JsonObject, key: string): string {
  return textMember(object, key) ?? '';
}

function road(object: JsonObject, key: string): Road | undefined {
  if (!Object.hasOwn(object, key)) return undefined;
  const value = object[key];
  if (value === null) return undefined;
  const fail = (found: Json): never => {
    throw new JsonError(`invalid type: ${describe(found)}, expected a road of cell texts`);
  };
  if (!Array.isArray(value)) return fail(value);
  return value.map((column) => {
    if (!Array.isArray(column)) return fail(column);
    return column.map((cell) => (typeof cell === 'string' ? cell : fail(cell)));
  });
}

// Null when `tables` is the JSON null: the frame then changes nothing. An
// item whose `tid` is null fails the frame.
export function readTableList(frame: string): TableInfo[] | null {
  const object = objectOf(frame);
  if (!Object.hasOwn(object, 'tables')) return [];
  const tables = object.tables;
  if (tables === null) return null;
  if (!Array.isArray(tables)) throw new JsonError(`invalid type: ${describe(tables)}, expected a sequence`);
  return tables.map((item) => {
    if (typeof item !== 'object' || item === null || Array.isArray(item) || item instanceof JsonNumber)
      throw new JsonError(`invalid type: ${describe(item)}, expected struct TableInfo`);
    const tid = textMember(item, 'tid');
    if (tid === null) throw new JsonError('invalid type: null, expected a string for `tid`');
    const tvid = textMember(item, 'tvid');
    return newTable(tid ?? '', textMember(item, 'title') ?? '', tvid ?? undefined);
  });
}

export interface ShoeMessage {
  tableId: string;
  shoe: string;
  beadPlate?: Road;
  bigRoad?: Road;
}

export function readShoe(frame: string): ShoeMessage {
  const object = objectOf(frame);
  return { tableId: text(object, 'table_id'), shoe: text(object, 'shoe'), beadPlate: road(object, 'bead_plate'), bigRoad: road(object, 'big_road') };
}

export interface NewGameMessage {
  tableId: string;
  gameId: string;
  gameNo: string;
}

export function readNewGame(frame: string): NewGameMessage {
  const object = objectOf(frame);
  return { tableId: text(object, 'table_id'), gameId: text(object, 'game_id'), gameNo: text(object, 'game_no') };
}

export interface TimerMessage {
  tableId: string;
  gameId: string;
  value: string;
}

export function readTimer(frame: string): TimerMessage {
  const object = objectOf(frame);
  return { tableId: text(object, 'table_id'), gameId: text(object, 'game_id'), value: text(object, 'value') };
}

// A frame without "balance" is a balance of 0.
export function readBalance(frame: string): Decimal {
  const object = objectOf(frame);
  if (!Object.hasOwn(object, 'balance')) return Decimal.zero;
  const value = object.balance;
  if (!(value instanceof JsonNumber)) throw new JsonError(`invalid type: ${describe(value)}, expected a decimal`);
  return Decimal.fromJson(value);
}

// A whole number of seconds as a signed 32-bit integer: blanks around it and
// a leading sign allowed; anything else (a fraction, the empty text) does not read.
export function parseWholeSeconds(value: string): number | undefined {
  const match = /^[\t\n\v\f\r ]*([+-]?\d+)[\t\n\v\f\r ]*$/.exec(value);
  if (!match) return undefined;
  const number = Number(match[1]);
  if (number < -2147483648 || number > 2147483647) return undefined;
  return number;
}
