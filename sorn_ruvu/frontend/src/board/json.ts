// The board's JSON reader. Unlike JSON.parse it keeps each number's own text
// (balances are exact decimals, and a number read as text must read as the
// digits the frame carried), and it builds objects without a prototype, so a
// member named "__proto__" is an ordinary own member.

export class JsonNumber {
  constructor(readonly text: string) {}
  toNumber(): number {
    return Number(this.text);
  }
}

export type Json = null | boolean | string | JsonNumber | Json[] | JsonObject;
export interface JsonObject {
  [key: string]: Json;
}

export class JsonError extends Error {}

const MAX_DEPTH = 128;

class Reader {
  private pos = 0;
  constructor(private readonly text: string) {}

  read(): Json {
    this.space();
    const value = this.value(0);
    this.space();
    if (this.pos < this.text.length) this.fail('trailing characters');
    return value;
  }

  private fail(what: string): never {
    let line = 1;
    let column = 0;
    for (let i = 0; i < Math.min(this.pos + 1, this.text.length); i++) {
      if (this.text[i] === '\n') {
        line++;
        column = 0;
      } else column++;
    }
    throw new JsonError(`${what} at line ${line} column ${column}`);
  }

  private space() {
    while (this.pos < this.text.length && ' \t\n\r'.includes(this.text[this.pos])) this.pos++;
  }

  private value(depth: number): Json {
    if (depth > MAX_DEPTH) this.fail('recursion limit exceeded');
    if (this.pos >= this.text.length) this.fail('EOF while parsing a value');
    const c = this.text[this.pos];
    if (c === '{') return this.object(depth);
    if (c === '[') return this.array(depth);
    if (c === '"') return this.string();
    if (c === '-' || (c >= '0' && c <= '9')) return this.number();
    for (const [word, value] of [['true', true], ['false', false], ['null', null]] as const) {
      if (this.text.startsWith(word, this.pos)) {
        this.pos += word.length;
        return value;
      }
    }
    this.fail('expected value');
  }

  private object(depth: number): JsonObject {
    const out: JsonObject = Object.create(null);
    this.pos++;
    this.space();
    if (this.text[this.pos] === '}') {
      this.pos++;
      return out;
    }
    for (;;) {
      this.space();
      if (this.text[this.pos] !== '"') this.fail(this.pos >= this.text.length ? 'EOF while parsing an object' : 'key must be a string');
      const key = this.string();
      this.space();
      if (this.text[this.pos] !== ':') this.fail('expected `:`');
      this.pos++;
      this.space();
      out[key] = this.value(depth + 1);
      this.space();
      const next = this.text[this.pos++];
      if (next === '}') return out;
      if (next !== ',') this.fail(next === undefined ? 'EOF while parsing an object' : 'expected `,` or `}`');
    }
  }

  private array(depth: number): Json[] {
    const out: Json[] = [];
    this.pos++;
    this.space();
    if (this.text[this.pos] === ']') {
      this.pos++;
      return out;
    }
    for (;;) {
      this.space();
      out.push(this.value(depth + 1));
      this.space();
      const next = this.text[this.pos++];
      if (next === ']') return out;
      if (next !== ',') this.fail(next === undefined ? 'EOF while parsing a list' : 'expected `,` or `]`');
    }
  }

  private string(): string {
    const start = ++this.pos;
    let out = '';
    let chunk = start;
    for (;;) {
      if (this.pos >= this.text.length) this.fail('EOF while parsing a string');
      const c = this.text.charCodeAt(this.pos);
      if (c === 0x22) {
        out += this.text.slice(chunk, this.pos++);
        return out;
      }
      if (c < 0x20) this.fail('control character (\\u0000-\\u001F) found while parsing a string');
      if (c !== 0x5c) {
        this.pos++;
        continue;
      }
      out += this.text.slice(chunk, this.pos);
      const e = this.text[this.pos + 1];
      const simple: Record<string, string> = { '"': '"', '\\': '\\', '/': '/', b: '\b', f: '\f', n: '\n', r: '\r', t: '\t' };
      if (e !== undefined && Object.hasOwn(simple, e)) {
        out += simple[e];
        this.pos += 2;
      } else if (e === 'u') {
        const hex = this.text.slice(this.pos + 2, this.pos + 6);
        if (!/^[0-9a-fA-F]{4}$/.test(hex)) this.fail('invalid escape');
        out += String.fromCharCode(parseInt(hex, 16));
        this.pos += 6;
      } else {
        this.pos++;
        this.fail('invalid escape');
      }
      chunk = this.pos;
    }
  }

  private number(): JsonNumber {
    const match = /^-?(0|[1-9]\d*)(\.\d+)?([eE][+-]?\d+)?/.exec(this.text.slice(this.pos, this.pos + 400));
    if (!match) this.fail('invalid number');
    this.pos += match[0].length;
    return new JsonNumber(match[0]);
  }
}

export function parseJson(text: string): Json {
  return new Reader(text).read();
}

export function isObject(value: Json | undefined): value is JsonObject {
  return typeof value === 'object' && value !== null && !Array.isArray(value) && !(value instanceof JsonNumber);
}

export function describe(value: Json): string {
  if (value === null) return 'null';
  if (typeof value === 'boolean') return `boolean \`${value}\``;
  if (typeof value === 'string') return `string ${JSON.stringify(value)}`;
  if (value instanceof JsonNumber) return `number \`${value.text}\``;
  if (Array.isArray(value)) return 'sequence';
  return 'map';
}

// The text of a member read as text: a string as it is, a number as its
// own decimal text. Missing -> undefined; null -> null; any other type fails.
export function textMember(object: JsonObject, key: string): string | null | undefined {
  if (!Object.hasOwn(object, key)) return undefined;
  const value = object[key];
  if (value === null || typeof value === 'string') return value;
  if (value instanceof JsonNumber) return value.text;
  throw new JsonError(`invalid type: ${describe(value)}, expected a string`);
}

// Loose member text for frames without a reader type: null gives "", a
// missing member gives undefined, anything else its text form.
export function looseText(object: JsonObject, key: string): string | undefined {
  if (!Object.hasOwn(object, key)) return undefined;
  const value = object[key];
  if (value === null) return '';
  if (typeof value === 'string') return value;
  if (value instanceof JsonNumber) return value.text;
  throw new JsonError(`invalid type: ${describe(value)}, expected a string`);
}

export function objectOf(text: string): JsonObject {
  const value = parseJson(text);
  if (!isObject(value)) throw new JsonError(`invalid type: ${describe(value)}, expected an object`);
  return value;
}

// Plain JS value of a parsed tree, numbers as numbers; for records whose
// numbers are counts.
export function toPlain(value: Json): unknown {
  if (value instanceof JsonNumber) return value.toNumber();
  if (Array.isArray(value)) return value.map(toPlain);
  if (isObject(value)) {
    const out: Record<string, unknown> = Object.create(null);
    for (const key of Object.keys(value)) out[key] = toPlain(value[key]);
    return out;
  }
  return value;
}
