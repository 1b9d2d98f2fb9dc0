/*
 * JavaScript injected into the page that connects it to the native side through the WebKit message
 * handler named sorn. invoke and openUrl post a JSON message; the returned promise resolves with
 * the answer's ok member or rejects with its error. listen registers callbacks per event name,
 * which the native side triggers by calling __SORN_EMIT__ with an event name and payload text.
 */
#include "common/shell/gtk/page_interface_script.hpp"

namespace sorn::shell {

// The script does nothing inside frames or when the handler is missing. emit loops over a copy of
// the listener set, so a handler that unsubscribes during dispatch does not disturb the loop. A
// handler that throws is rethrown from a timeout, so the remaining handlers still run. Both
// globals are defined non-writable and non-configurable, and the api object is frozen.
const std::string_view kPageInterfaceScript = R"JS((() => {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.sorn;
  if (!channel || window.top !== window) return;

  const listeners = new Map();
  const post = (message) =>
    channel.postMessage(JSON.stringify(message)).then((text) => {
      const answer = JSON.parse(text);
      if (Object.prototype.hasOwnProperty.call(answer, 'error')) throw answer.error;
      return answer.ok;
    });

  const api = {
    invoke(command, args) {
      return post({ cmd: String(command), args: args === undefined || args === null ? {} : args });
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
      return post({ open_url: String(url) });
    },
  };

  const emit = (event, payloadText) => {
    const set = listeners.get(event);
    if (!set || set.size === 0) return;
    let payload;
    try {
      payload = JSON.parse(payloadText);
    } catch (error) {
      return;
    }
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
  Object.defineProperty(window, '__SORN_EMIT__', { ...fixed, value: emit });
})();
)JS";

}  // namespace sorn::shell
