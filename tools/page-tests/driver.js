// A real program without a window (sorn-driver, sorn_ruvu-driver): JSON lines
// {"id":1,"cmd":"name","args":{...}} on its standard input, answers
// {"id":1,"ok":...} / {"id":1,"error":"text"} and events
// {"event":"name","payload":...} on its standard output. End of input runs
// the program's exit sequence.
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';

// Starts `executable` with `env` added to this process's environment.
export function startDriver(executable, { env = {}, args = [] } = {}) {
  const child = spawn(executable, args, {
    env: { ...process.env, ...env },
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  let nextId = 1;
  const pending = new Map();
  const eventHandlers = new Set();
  let stderr = '';
  child.stderr.setEncoding('utf8');
  child.stderr.on('data', (chunk) => {
    stderr += chunk;
  });
  const exited = new Promise((resolve) => {
    child.once('exit', (code, signal) => {
      for (const { resolve: answer } of pending.values()) answer({ error: 'the driver ended' });
      pending.clear();
      resolve({ code, signal });
    });
  });

  createInterface({ input: child.stdout }).on('line', (line) => {
    let message;
    try {
      message = JSON.parse(line);
    } catch {
      return; // not a protocol line
    }
    if (message && typeof message.event === 'string') {
      for (const handler of [...eventHandlers]) handler(message.event, message.payload);
      return;
    }
    const waiting = pending.get(message?.id);
    if (!waiting) return;
    pending.delete(message.id);
    waiting.resolve('error' in message ? { error: String(message.error) } : { ok: message.ok ?? null });
  });

  return {
    // Resolves to { ok } or { error }.
    invoke(command, args = {}) {
      const id = nextId++;
      return new Promise((resolve) => {
        pending.set(id, { resolve });
        child.stdin.write(`${JSON.stringify({ id, cmd: command, args })}\n`);
      });
    },
    onEvent(handler) {
      eventHandlers.add(handler);
      return () => eventHandlers.delete(handler);
    },
    stderr: () => stderr,
    // Ends the input (the exit sequence runs) and waits for the exit; kills
    // the child when it is not gone after `timeoutMs`.
    async close(timeoutMs = 15000) {
      child.stdin.end();
      const timer = setTimeout(() => child.kill('SIGKILL'), timeoutMs);
      const result = await exited;
      clearTimeout(timer);
      return result;
    },
  };
}
