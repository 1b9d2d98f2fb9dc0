import type { Browser, BrowserContext, BrowserContextOptions, Page } from 'playwright-core';

export declare const CONTENT_SECURITY_POLICY: string;
export declare const CHROMIUM_PATH: string;
export declare const CHROMIUM_ARGS: readonly string[];

export interface Served {
  origin: string;
  close(): Promise<void>;
}
export declare function serveDist(root: string): Promise<Served>;
export declare function resolveAsset(root: string, requestPath: string): Promise<string | null>;

export declare function launchChromium(extraArgs?: string[]): Promise<Browser>;

export interface SessionOptions {
  dist: string;
  /** Added to the fixed Chromium arguments (e.g. an autoplay policy). */
  chromiumArgs?: string[];
  contextOptions?: BrowserContextOptions;
  /** A browser shared between sessions; the session does not close it. */
  browser?: Browser;
}
export interface Session {
  origin: string;
  url(path?: string): string;
  browser: Browser;
  context: BrowserContext;
  page: Page;
  /** Uncaught page errors, policy violations and requests to other origins so far. */
  problems: string[];
  /** Closes everything; throws when `problems` is not empty. */
  close(): Promise<void>;
}
export declare function openSession(options: SessionOptions): Promise<Session>;

export type Answer = { ok: unknown } | { error: string };
export type Rule =
  | { value: unknown }
  | { reject: string }
  | { hold: true }
  | ((args: unknown) => unknown);

export interface Call {
  command: string;
  /** Absent when the page passed no arguments. */
  args?: unknown;
}
export interface HeldCall extends Call {
  resolve(value?: unknown): void;
  reject(text: string): void;
}
export interface Driver {
  invoke(command: string, args?: unknown): Promise<Answer>;
  onEvent(handler: (event: string, payload: unknown) => void): () => void;
  stderr(): string;
  close(timeoutMs?: number): Promise<{ code: number | null; signal: string | null }>;
}
export declare function startDriver(
  executable: string,
  options?: { env?: Record<string, string>; args?: string[] },
): Driver;

export interface BridgeOptions {
  answers?: Record<string, Rule>;
  /** Commands without a rule go to it; its events reach the page. */
  driver?: Driver;
}
export interface Bridge {
  calls: Call[];
  callsOf(command: string): Call[];
  answer(command: string, rule: Rule): void;
  waitForCall(command: string, nth?: number, timeoutMs?: number): Promise<Call>;
  waitForHeld(command: string, timeoutMs?: number): Promise<HeldCall>;
  emit(event: string, payload?: unknown): Promise<void>;
  listenerCount(event: string): Promise<number>;
  dispose(): void;
}
export declare function installBridge(page: Page, options?: BridgeOptions): Promise<Bridge>;

export declare function pageTestGlobalSetup(
  frontendDir: string,
): (context: { provide(key: 'dist', value: string): void }) => (() => void) | undefined;

declare module 'vitest' {
  export interface ProvidedContext {
    dist: string;
  }
}
export type { Browser, BrowserContext, Page } from 'playwright-core';
