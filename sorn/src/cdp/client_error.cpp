/*
 * Turns a CdpClientError into text. display() gives the user-facing sentence for each kind;
 * debug() gives the kind name followed by the payload as an escaped, quoted literal built by
 * debug_quoted.
 */
#include "sorn/src/cdp/client_error.hpp"

#include <fmt/format.h>

namespace sorn_lib::cdp {

namespace {

const char* kind_name(CdpClientError::Kind kind) {
  switch (kind) {
    case CdpClientError::Kind::WebSocketError: return "WebSocketError";
    case CdpClientError::Kind::SendError: return "SendError";
    case CdpClientError::Kind::Timeout: return "Timeout";
    case CdpClientError::Kind::ConnectionClosed: return "ConnectionClosed";
    case CdpClientError::Kind::SerializationError: return "SerializationError";
  }
  // Reached only for a value outside the enumerators, which gets an empty name.
  return "";
}

// Timeout and ConnectionClosed carry no payload, so debug() prints the bare name, e.g. "Timeout",
// while SendError with payload x gives SendError("x").
bool has_payload(CdpClientError::Kind kind) {
  return kind != CdpClientError::Kind::Timeout && kind != CdpClientError::Kind::ConnectionClosed;
}

}  // namespace

std::string CdpClientError::display() const {
  switch (kind_) {
    case Kind::WebSocketError: return "WebSocket connection failed: " + payload_;
    case Kind::SendError: return "Send failed: " + payload_;
    case Kind::Timeout: return "Request timeout";
    case Kind::ConnectionClosed: return "Connection closed";
    case Kind::SerializationError: return "JSON serialization error: " + payload_;
  }
  return {};
}

std::string CdpClientError::debug() const {
  if (!has_payload(kind_)) return kind_name(kind_);
  return fmt::format("{}({})", kind_name(kind_), debug_quoted(payload_));
}

std::string debug_quoted(std::string_view text) {
  std::string out;
  // Room for the text and its two quotes; escapes can still make the string grow.
  out.reserve(text.size() + 2);
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(c));
        else
          out += c;
    }
  }
  out += '"';
  return out;
}

}  // namespace sorn_lib::cdp
