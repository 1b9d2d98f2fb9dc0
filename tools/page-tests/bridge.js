// A double of the page interface the shell injects (`window.__SORN__` with
// `invoke` and `listen`). Calls go to this process through a Playwright
// binding, so the record and the answers survive reloads and navigation.
// Each command is answered by its rule: a value, a rejection text, held until
// the test lets it go, a function of the arguments, or, with a driver, the
// real program's answer.

const BINDING = '__sornPageTestsInvoke';
const PAGE_HANDLE = '__SORN_TEST__';

// Runs in the page before its own scripts; mirrors the shell's script.
function pageInterface({ binding, handle }) {
  const listeners = new Map();
  const post = (message) =>
    window[binding](message).then((answer) => {
      if (Object.prototype.hasOwnProperty.call(answer, 'error')) throw answer.error;
      return answer.ok;
    });
  const api = {
    invoke(command, args) {
      const message = { command: String(command) };
      if (arguments.length > 1) message.args = args === undefined ? { undefined: true } : { value: args };
      return post(message);
    },
    listen(event, handler) {
      const name = String(event);
      if (typeof handler !== 'function') throw new TypeError('listen needs a function');
      let set = listeners.get(name);
      if (!set) listeners.set(name, (set = new Set()));
      const entry = (payload) => handler(payload);
      set.add(entry);
      return () => {
        set.delete(entry);
      };
    },
    openUrl(url) {
      return post({ command: 'openUrl', args: { value: { url: String(url) } } });
    },
  };
  const emit = (event, payload) => {
    const set = listeners.get(event);
    if (!set) return;
    for (const handler of [...set]) {
      try {
        handler(payload);
      } catch (error) {
        setTimeout(() => {
          throw error;
        });
      }
    }
  };
  const fixed = { enumerable: false, configurable: false, writable: false };
  Object.defineProperty(window, '__SORN__', { ...fixed, value: Object.freeze(api) });
  Object.defineProperty(window, handle, {
    ...fixed,
    value: Object.freeze({
      emit,
      listenerCount: (event) => listeners.get(event)?.size ?? 0,
    }),
  });
}

function notFound(command) {
  return { error: `Command ${command} not found` };
}

// Installs the double on `page` (call before the first navigation).
// options.answers: { command: rule } where a rule is { value }, { reject },
// { hold: true } or a function (args) => value | Promise (a thrown value or
// rejection becomes the command's error text).
// options.driver: a driver from startDriver(); commands without a rule go to it
// and its events reach the page.
export async function installBridge(page, options = {}) {
  const rules = new Map(Object.entries(options.answers ?? {}));
  const calls = [];
  const held = [];
  const waiters = new Set();
  const driver = options.driver;

  const answer = async (command, args) => {
    const rule = rules.get(command);
    if (rule === undefined) {
      if (driver) return driver.invoke(command, args ?? {});
      return notFound(command);
    }
    if (typeof rule === 'function') {
      try {
        return { ok: (await rule(args)) ?? null };
      } catch (error) {
        return { error: error instanceof Error ? error.message : String(error) };
      }
    }
    if (rule.hold) {
      return new Promise((resolve) => {
        held.push({
          command,
          args,
          resolve: (value) => resolve({ ok: value ?? null }),
          reject: (text) => resolve({ error: String(text) }),
        });
        notify();
      });
    }
    if ('reject' in rule) return { error: String(rule.reject) };
    return { ok: rule.value ?? null };
  };

  function notify() {
    for (const waiter of [...waiters]) waiter();
  }

  await page.exposeBinding(BINDING, async (_source, message) => {
    const call = { command: message.command };
    if (message.args) call.args = message.args.undefined ? undefined : message.args.value;
    calls.push(call);
    notify();
    return answer(call.command, call.args);
  });
  await page.addInitScript(pageInterface, { binding: BINDING, handle: PAGE_HANDLE });

  const emit = (event, payload) =>
    page.evaluate(
      ([handle, name, value]) => window[handle]?.emit(name, value),
      [PAGE_HANDLE, event, payload ?? null],
    );
  const stopForwarding = driver?.onEvent((event, payload) => {
    emit(event, payload).catch(() => {}); // the page may be between documents
  });

  const until = (test, what, timeoutMs = 5000) =>
    new Promise((resolve, reject) => {
      const check = () => {
        const found = test();
        if (found === undefined) return false;
        waiters.delete(check);
        clearTimeout(timer);
        resolve(found);
        return true;
      };
      const timer = setTimeout(() => {
        waiters.delete(check);
        reject(new Error(`timed out waiting for ${what}; calls so far: ${JSON.stringify(calls)}`));
      }, timeoutMs);
      if (!check()) waiters.add(check);
    });

  return {
    // Every call so far, in order: { command, args } (args absent when the
    // page passed none).
    calls,
    callsOf: (command) => calls.filter((c) => c.command === command),
    answer(command, rule) {
      rules.set(command, rule);
    },
    // Resolves to the nth (1-based) call of `command`.
    waitForCall: (command, nth = 1, timeoutMs) =>
      until(
        () => calls.filter((c) => c.command === command)[nth - 1],
        `call ${nth} of ${command}`,
        timeoutMs,
      ),
    // Resolves to the oldest held call of `command` not yet let go:
    // { args, resolve(value), reject(text) }.
    waitForHeld: (command, timeoutMs) =>
      until(
        () => {
          const i = held.findIndex((h) => h.command === command);
          return i < 0 ? undefined : held.splice(i, 1)[0];
        },
        `a held call of ${command}`,
        timeoutMs,
      ),
    emit,
    listenerCount: (event) =>
      page.evaluate(([handle, name]) => window[handle]?.listenerCount(name) ?? 0, [PAGE_HANDLE, event]),
    dispose() {
      stopForwarding?.();
    },
  };
}
