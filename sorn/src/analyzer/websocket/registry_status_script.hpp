#pragma once
// GET_ALL_STATUS_SCRIPT: evaluated in one execution context of a page, it
// reports the page-side socket registry of that window as
//   {count, sockets: {key: {url, patternName, readyState, readyStateText,
//    bufferedAmount}}, debug: {hasRegistry, hasPending, hasInterceptor,
//    registryKeys, pendingKeys}}.
// Entries without a usable socket object are left out; sockets that are
// only pending (not yet bound to a request id) are never reported.
#include <string>

namespace sorn_lib::analyzer::websocket {

extern const std::string GET_ALL_STATUS_SCRIPT;

}  // namespace sorn_lib::analyzer::websocket
