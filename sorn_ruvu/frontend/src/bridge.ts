// The page's one way to the native core: the page interface that the shell
// installs before the page's scripts run.
export interface PageInterface {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): () => void;
}

declare global {
  interface Window {
    __SORN__?: PageInterface;
  }
}

const missing = 'the page interface is missing';

export function invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const shell = window.__SORN__;
  if (!shell) return Promise.reject(missing);
  return shell.invoke(command, args) as Promise<T>;
}

export function listen<T>(event: string, handler: (payload: T) => void): () => void {
  const shell = window.__SORN__;
  if (!shell) throw new Error(missing);
  return shell.listen(event, handler as (payload: unknown) => void);
}
