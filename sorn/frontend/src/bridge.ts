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
let answeredOnce = false;

function errorText(reason: unknown): string {
  return reason instanceof Error ? reason.message : String(reason);
}

// A command without arguments goes out with its name alone. A rejection
// becomes an Error carrying the native text.
export async function invoke(command: string, args?: Record<string, unknown>): Promise<unknown> {
  const shell = window.__SORN__;
  if (!shell) throw new Error(missing);
  let reply: unknown;
  try {
    reply = args === undefined ? await shell.invoke(command) : await shell.invoke(command, args);
  } catch (reason) {
    throw new Error(errorText(reason));
  }
  if (!answeredOnce) {
    answeredOnce = true;
    // The window test waits for this line on the console.
    console.info(`page ready: ${command} answered`);
  }
  return reply;
}

export function listen(event: string, handler: (payload: unknown) => void): () => void {
  const shell = window.__SORN__;
  if (!shell) throw new Error(missing);
  return shell.listen(event, handler);
}
