#pragma once
// The records that travel over the browser-level DevTools socket, and the
// classification of a received frame as a reply or an event. Records are
// plain owned values. JSON trees held in them are written back out with
// their object keys sorted; reading skips members a record does not know,
// and an optional member that is null reads as absent.
#include "common/core/result.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace sorn_lib::cdp {

struct CdpRequest {
  std::uint64_t id = 0;
  std::string method;
  std::optional<boost::json::value> params;
  std::optional<std::string> session_id;  // "sessionId"
};

struct CdpError {
  std::int64_t code = 0;
  std::string message;
  std::optional<boost::json::value> data;
};

// A reply; one that carries `error` is still a reply.
struct CdpResponse {
  std::uint64_t id = 0;
  std::optional<boost::json::value> result;
  std::optional<CdpError> error;
};

struct CdpEvent {
  std::string method;
  std::optional<boost::json::value> params;
  std::optional<std::string> session_id;  // "sessionId"
};

// One received frame after classification; also the element of the event
// queue (only events are put there).
using CdpMessage = std::variant<CdpResponse, CdpEvent>;

struct TargetInfo {
  std::string target_id;  // "targetId"
  std::string type;
  std::string title;
  std::string url;
  bool attached = false;
  std::optional<std::string> opener_id;           // "openerId"
  std::optional<std::string> browser_context_id;  // "browserContextId"

  bool operator==(const TargetInfo&) const = default;
};

// Classifies one frame. Errors: "JSON parse error: {}", "Response parse
// error: {}", "Event parse error: {}", "Unknown CDP message format".
sorn::Result<CdpMessage> parse_cdp_message(std::string_view text);

// The same classification for the reading side, where a failure only drops
// the frame: one parse straight into the held JSON values (no tree copied
// into them). nullopt exactly where parse_cdp_message fails.
std::optional<CdpMessage> read_cdp_message(std::string_view text);

// Compact JSON with members id, method, params (if any), sessionId (if any)
// in that order; params keys sorted.
std::string serialize_cdp_request(const CdpRequest& request);

// Reads a target description (an object); other kinds of value fail with the
// reader's type error.
sorn::Result<TargetInfo> target_info_from_value(const boost::json::value& value);

// Object with targetId, type, title, url, attached, then openerId and
// browserContextId only when present. Write it with to_text_in_order.
boost::json::value target_info_to_json(const TargetInfo& target);

// Diagnostic renderings for log lines.
std::string debug_string(const CdpError& error);
std::string debug_string(const CdpResponse& response);

}  // namespace sorn_lib::cdp
