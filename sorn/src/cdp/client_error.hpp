#pragma once
// CdpClientError: the error of every DevTools request, with the display texts
// the front end shows and a diagnostic rendering for log lines.
// CdpResult<T>: a value or a CdpClientError.
#include "common/core/result.hpp"

#include <cassert>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace sorn_lib::cdp {

class CdpClientError {
 public:
  // In the order the system numbers them.
  enum class Kind { WebSocketError, SendError, Timeout, ConnectionClosed, SerializationError };

  static CdpClientError websocket(std::string text) { return {Kind::WebSocketError, std::move(text)}; }
  static CdpClientError send(std::string text) { return {Kind::SendError, std::move(text)}; }
  static CdpClientError timeout() { return {Kind::Timeout, {}}; }
  static CdpClientError connection_closed() { return {Kind::ConnectionClosed, {}}; }
  static CdpClientError serialization(std::string text) { return {Kind::SerializationError, std::move(text)}; }

  Kind kind() const { return kind_; }
  // Empty for Timeout and ConnectionClosed.
  const std::string& payload() const { return payload_; }

  // "WebSocket connection failed: {}", "Send failed: {}", "Request timeout",
  // "Connection closed", "JSON serialization error: {}".
  std::string display() const;
  // SendError("No session for target: \"x\"") style; bare name without payload.
  std::string debug() const;

  bool operator==(const CdpClientError&) const = default;

 private:
  CdpClientError(Kind kind, std::string payload) : kind_(kind), payload_(std::move(payload)) {}

  Kind kind_;
  std::string payload_;
};

// Quoted string literal with escapes, as diagnostic renderings show text.
std::string debug_quoted(std::string_view text);

template <class T>
class [[nodiscard]] CdpResult {
 public:
  CdpResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  CdpResult(CdpClientError error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { assert(ok()); return std::get<0>(state_); }
  const T& value() const& { assert(ok()); return std::get<0>(state_); }
  T&& value() && { assert(ok()); return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const CdpClientError& error() const { assert(!ok()); return std::get<1>(state_); }

 private:
  std::variant<T, CdpClientError> state_;
};

template <>
class [[nodiscard]] CdpResult<void> {
 public:
  CdpResult() = default;
  CdpResult(CdpClientError error) : error_(std::move(error)) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const CdpClientError& error() const { assert(!ok()); return *error_; }

 private:
  std::optional<CdpClientError> error_;
};

}  // namespace sorn_lib::cdp
