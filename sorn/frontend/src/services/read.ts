// Readers of JSON from outside (command replies, event payloads): each checks
// the JSON kind it expects and fails with a ReadError naming the key, so no
// outside value is ever taken on trust by a cast.

export class ReadError extends Error {}

export type Reader<T> = (value: unknown, where: string) => T;

function kindOf(value: unknown): string {
  if (value === null) return 'null';
  if (Array.isArray(value)) return 'array';
  return typeof value;
}

function expected(what: string, value: unknown, where: string): never {
  throw new ReadError(`${where}: expected ${what}, found ${kindOf(value)}`);
}

export const text: Reader<string> = (v, where) => (typeof v === 'string' ? v : expected('a string', v, where));
export const bool: Reader<boolean> = (v, where) => (typeof v === 'boolean' ? v : expected('a boolean', v, where));
export const num: Reader<number> = (v, where) =>
  typeof v === 'number' && Number.isFinite(v) ? v : expected('a number', v, where);
export const int: Reader<number> = (v, where) => (Number.isInteger(v) ? (v as number) : expected('an integer', v, where));
export const uint: Reader<number> = (v, where) =>
  Number.isInteger(v) && (v as number) >= 0 ? (v as number) : expected('a whole number of 0 or more', v, where);
export const json: Reader<unknown> = (v) => v;
export const nothing: Reader<null> = () => null;

// null (or a missing key) reads as undefined.
export function optional<T>(read: Reader<T>): Reader<T | undefined> {
  return (v, where) => (v === null || v === undefined ? undefined : read(v, where));
}

// A missing key reads as `fallback`; a present one must read.
export function orDefault<T>(read: Reader<T>, fallback: T): Reader<T> {
  return (v, where) => (v === undefined ? fallback : read(v, where));
}

export function list<T>(read: Reader<T>): Reader<T[]> {
  return (v, where) => (Array.isArray(v) ? v.map((item, i) => read(item, `${where}[${i}]`)) : expected('an array', v, where));
}

export function object(v: unknown, where: string): Record<string, unknown> {
  return typeof v === 'object' && v !== null && !Array.isArray(v) ? (v as Record<string, unknown>) : expected('an object', v, where);
}

// A record whose members each name their JSON key: { member: [key, reader] }.
export type Shape<T> = { [K in keyof T]: readonly [string, Reader<T[K]>] };

export function record<T>(name: string, shape: Shape<T>): Reader<T> {
  return (v, where) => {
    const o = object(v, where || name);
    const out = {} as T;
    for (const member of Object.keys(shape) as (keyof T)[]) {
      const [key, read] = shape[member];
      const at = `${where || name}.${key}`;
      const has = Object.prototype.hasOwnProperty.call(o, key);
      out[member] = read(has ? o[key] : undefined, at);
    }
    return out;
  };
}

// Reads a whole reply or payload; `where` names it in the error.
export function readAs<T>(read: Reader<T>, value: unknown, where: string): T {
  return read(value, where);
}
