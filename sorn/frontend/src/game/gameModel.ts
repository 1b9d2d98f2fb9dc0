// The per-table model of a game page and the handler chain that folds one
// parse result into it. Maps keep insertion order, which is the card order.
import {
  arrayMember,
  boolOr,
  isObject,
  KindError,
  objectMember,
  optText,
  readGameSignalState,
  readShoeSummary,
  readStatisticData,
  type GameSignalState,
  type JsonObject,
  type ShoeSummary,
  type TableInfo,
} from './models';

export type GameVariant = 'evo' | 'prog';

export class GameModel {
  readonly gameTables = new Map<string, string>();
  readonly tableInfos = new Map<string, TableInfo>();
  readonly gameSignalHistory = new Map<string, GameSignalState[]>();
  readonly shuffleStates = new Map<string, boolean>();
  readonly shoeSummaries = new Map<string, ShoeSummary>();
  initialBalance: number | undefined;
  currentBalance: number | undefined;

  constructor(
    readonly variant: GameVariant,
    private readonly log: (line: string) => void = (line) => console.log(line),
  ) {}

  activeCount(): number {
    let n = 0;
    for (const info of this.tableInfos.values()) if (info.active) n++;
    return n;
  }

  // Applies one result's data; false when a kind mismatch ended it (no
  // render for it).
  apply(data: unknown): boolean {
    try {
      this.applyOrThrow(data);
      return true;
    } catch (error) {
      if (error instanceof KindError) return false;
      throw error;
    }
  }

  removeKeys(keys: readonly string[]) {
    for (const key of keys) {
      this.gameTables.delete(key);
      this.tableInfos.delete(key);
    }
  }

  private applyOrThrow(data: unknown) {
    const absent = data === undefined || data === null;
    if (!absent && !isObject(data)) throw new KindError('data: expected an object');
    const o = absent ? undefined : (data as JsonObject);
    if (this.variant === 'evo' && o && Object.prototype.hasOwnProperty.call(o, 'filter')) {
      const filter = o.filter;
      const shown = filter === null ? '?' : typeof filter === 'string' ? filter : JSON.stringify(filter);
      this.log(
        `[Evo] OnParseResult: filter=${shown}, tables=${this.gameTables.size}, infos=${this.tableInfos.size}, active=${this.activeCount()}`,
      );
    }
    if (o && this.runChain(o)) return;
    this.extractBalance(o);
  }

  private runChain(o: JsonObject): boolean {
    const filter = typeof o.filter === 'string' ? o.filter : undefined;
    if (filter === undefined) return false;
    if (this.variant === 'evo') {
      if (filter === 'available_tables' && this.availableTables(o)) {
        this.log(`[Evo] -> availableTables processed: ${this.gameTables.size} tables, ${this.activeCount()} active`);
        return true;
      }
      if (filter === 'subscribe_table' && this.setSubscribed(o, true)) {
        this.log(`[Evo] -> subscribeTable processed: ${this.activeCount()} active / ${this.tableInfos.size} total`);
        return true;
      }
      if (filter === 'unsubscribe_table' && this.setSubscribed(o, false)) {
        this.log(`[Evo] -> unsubscribeTable processed: ${this.activeCount()} active / ${this.tableInfos.size} total`);
        return true;
      }
    }
    switch (filter) {
      case 'table_name':
        return this.tableName(o);
      case 'multitable': {
        const command = o.command;
        if (command === 'tableconfig') return this.tableConfig(o);
        if (command === 'tablesorder') return this.tablesOrder(o);
        return false;
      }
      case 'game_signal':
        return this.gameSignal(o);
      case 'shuffle_signal':
        return this.shuffleSignal(o);
      case 'shoe_summary':
        return this.shoeSummary(o);
      case 'statistic':
        return this.statistic(o);
      default:
        return false;
    }
  }

  private availableTables(o: JsonObject): boolean {
    const tables = arrayMember(o, 'tables');
    if (!tables) return false;
    this.gameTables.clear();
    this.tableInfos.clear();
    for (const element of tables) {
      if (!isObject(element)) throw new KindError('tables: expected an object');
      const key = optText(element, 'key');
      if (!key) continue;
      const name = optText(element, 'name') ?? key;
      this.gameTables.set(key, name);
      this.tableInfos.set(key, { key, name, vtId: optText(element, 'vt_id'), active: boolOr(element, 'active') });
    }
    return true;
  }

  private setSubscribed(o: JsonObject, active: boolean): boolean {
    const id = optText(o, 'table_id');
    if (!id) return false;
    const info = this.tableInfos.get(id);
    if (info) this.tableInfos.set(id, { ...info, active });
    else if (active) {
      this.tableInfos.set(id, { key: id, name: id, active: true });
      if (!this.gameTables.has(id)) this.gameTables.set(id, id);
    }
    return true;
  }

  private tableName(o: JsonObject): boolean {
    const game = objectMember(o, 'game');
    if (!game) return false;
    // JSON.parse puts integer-like names first; the native side sends free
    // maps in ascending order, so that order is restored here.
    const names = Object.keys(game).sort();
    const entries = names.map((name): [string, string] => [name, optText(game, name) ?? name]);
    this.gameTables.clear();
    for (const [key, name] of entries) this.gameTables.set(key, name);
    return true;
  }

  private tableConfig(o: JsonObject): boolean {
    const tableName = optText(o, 'table_name');
    const tableId = optText(o, 'table_id');
    const active = boolOr(o, 'active');
    if (!tableName) return false;
    const info: TableInfo = { key: tableName, name: this.gameTables.get(tableName) ?? tableName, active };
    if (this.variant === 'prog') info.tableId = tableId;
    this.tableInfos.set(tableName, info);
    return true;
  }

  private tablesOrder(o: JsonObject): boolean {
    const activated = arrayMember(o, 'activated_tables');
    const deactivated = arrayMember(o, 'deactivated_tables');
    this.markActive(activated, true);
    this.markActive(deactivated, false);
    const ids = arrayMember(o, 'table_ids');
    if (this.variant === 'prog' && !activated && !deactivated && ids) {
      const listed = new Set(ids.map((id) => (typeof id === 'string' ? id : kindError('table_ids', id))));
      for (const [key, info] of this.tableInfos) {
        if (info.tableId !== undefined) this.tableInfos.set(key, { ...info, active: listed.has(info.tableId) });
      }
    }
    return true;
  }

  private markActive(keys: unknown[] | undefined, active: boolean) {
    for (const key of keys ?? []) {
      if (typeof key !== 'string') kindError('tables', key);
      const info = key ? this.tableInfos.get(key) : undefined;
      if (info) this.tableInfos.set(key, { ...info, active });
    }
  }

  private gameSignal(o: JsonObject): boolean {
    const games = arrayMember(o, 'table_games');
    const id = optText(o, 'table_id');
    optText(o, 'signal_type');
    if (!games || !id) return false;
    this.gameSignalHistory.set(id, games.map(readGameSignalState));
    return true;
  }

  private shuffleSignal(o: JsonObject): boolean {
    const id = optText(o, 'table_id');
    const shuffling = boolOr(o, 'shuffling');
    optText(o, 'signal_type');
    if (!id) return false;
    this.shuffleStates.set(id, shuffling);
    return true;
  }

  private shoeSummary(o: JsonObject): boolean {
    const id = optText(o, 'table_id');
    const summary = objectMember(o, 'summary');
    if (!id || !summary) return false;
    this.shoeSummaries.set(id, readShoeSummary(summary));
    return true;
  }

  private statistic(o: JsonObject): boolean {
    const id = optText(o, 'table_id');
    const data = objectMember(o, 'data');
    if (!id || !data) return false;
    const statistic = readStatisticData(data);
    const key = this.statisticTarget(id);
    if (key === undefined) return false;
    this.tableInfos.set(key, { ...this.tableInfos.get(key)!, statistic });
    return true;
  }

  private statisticTarget(id: string): string | undefined {
    if (this.variant === 'evo') return this.tableInfos.has(id) ? id : undefined;
    for (const [key, info] of this.tableInfos) if (info.tableId === id) return key;
    return undefined;
  }

  private extractBalance(o: JsonObject | undefined) {
    const balance = o?.balance;
    if (typeof balance !== 'number' || !Number.isFinite(balance)) return;
    this.currentBalance = balance;
    if (this.initialBalance === undefined) this.initialBalance = balance;
  }
}

function kindError(key: string, v: unknown): never {
  throw new KindError(`${key}: expected a string, found ${v === null ? 'null' : typeof v}`);
}
