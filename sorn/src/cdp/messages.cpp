/*
 * Parses and writes DevTools protocol messages. parse_cdp_message uses the strict record reader
 * (Node and RecordReader) and returns error text. read_cdp_message parses into a boost::json DOM
 * and builds the message directly, returning nullopt on any failure. When the text repeats a key,
 * read_cdp_message passes it to the strict reader instead. A top-level object with "id" is a
 * response; otherwise one with "method" is an event. The file also writes requests, converts
 * TargetInfo in both directions and formats debug strings in Some(...)/None form.
 */
#include "sorn/src/cdp/messages.hpp"

#include "common/json/reader.hpp"
#include "common/json/writer.hpp"
#include "sorn/src/cdp/client_error.hpp"

#include <boost/json/object.hpp>
#include <fmt/format.h>

namespace sorn_lib::cdp {

namespace json = boost::json;
using sorn::json::Node;
using sorn::json::RecordReader;

namespace {

// A null node counts as absent, so "result": null and a missing result both give nullopt.
std::optional<json::value> optional_value(const Node* node) {
  if (node == nullptr || node->kind == Node::Kind::null) return std::nullopt;
  return node->to_value();
}

// A nested CdpError; its failure becomes the reply's, the earliest in the text winning.
std::optional<CdpError> read_error(RecordReader& reply, const Node* node) {
  // "error": null means the reply carries no error.
  if (node == nullptr || node->kind == Node::Kind::null) return std::nullopt;
  RecordReader r(*node, "struct CdpError");
  CdpError out;
  out.code = r.int64("code");
  out.message = r.text("message");
  out.data = optional_value(r.optional_node("data"));
  // The nested reader's failure is merged into the reply's reader, so finish on the reply reports
  // it.
  reply.include(r);
  return out;
}

sorn::Result<CdpResponse> read_response(const Node& node) {
  RecordReader r(node, "struct CdpResponse");
  CdpResponse out;
  out.id = r.uint64("id");
  out.result = optional_value(r.optional_node("result"));
  out.error = read_error(r, r.optional_node("error"));
  // Every field is read before finish is called, and finish reports the first failure found.
  if (auto done = r.finish(); !done) return std::move(done).take_error();
  return out;
}

sorn::Result<CdpEvent> read_event(const Node& node) {
  RecordReader r(node, "struct CdpEvent");
  CdpEvent out;
  out.method = r.text("method");
  out.params = optional_value(r.optional_node("params"));
  out.session_id = r.optional_text("sessionId");
  if (auto done = r.finish(); !done) return std::move(done).take_error();
  return out;
}

// What a DOM value is, in the reader's words ("string \"a\"", "integer `5`",
// "map", ...).
std::string unexpected(const json::value& value) {
  switch (value.kind()) {
    case json::kind::null: return "null";
    case json::kind::bool_: return fmt::format("boolean `{}`", value.get_bool());
    case json::kind::int64: return fmt::format("integer `{}`", value.get_int64());
    case json::kind::uint64: return fmt::format("integer `{}`", value.get_uint64());
    case json::kind::double_:
      return fmt::format("floating point `{}`", sorn::json::double_text(value.get_double()));
    case json::kind::string: return "string " + debug_quoted(value.get_string());
    case json::kind::array: return "sequence";
    case json::kind::object: return "map";
  }
  return {};
}

// Field-by-field reading of a DOM object; the first failure is kept.
class ValueRecord {
 public:
  // Keeps a reference, so the object must outlive this record.
  explicit ValueRecord(const json::object& object) : object_(object) {}

  std::string text(std::string_view key) {
    const json::value* v = required(key);
    if (v == nullptr) return {};
    return checked_text(*v);
  }

  std::optional<std::string> optional_text(std::string_view key) {
    const json::value* v = object_.if_contains(key);
    // Once an error is recorded, later reads return defaults without looking, which keeps the
    // first error; null counts as absent.
    if (v == nullptr || v->is_null() || error_) return std::nullopt;
    return checked_text(*v);
  }

  bool boolean_or_false(std::string_view key) {
    const json::value* v = object_.if_contains(key);
    // A missing key gives false without an error, but a present null is a type error: "attached":
    // null fails with "invalid type: null, expected a boolean".
    if (v == nullptr || error_) return false;
    if (!v->is_bool()) {
      error_ = fmt::format("invalid type: {}, expected a boolean", unexpected(*v));
      return false;
    }
    return v->get_bool();
  }

  const std::optional<std::string>& error() const { return error_; }

 private:
  const json::value* required(std::string_view key) {
    if (error_) return nullptr;
    const json::value* v = object_.if_contains(key);
    // The missing field's name goes into the message, for example "missing field `title`".
    if (v == nullptr) error_ = fmt::format("missing field `{}`", key);
    return v;
  }

  std::string checked_text(const json::value& v) {
    if (!v.is_string()) {
      error_ = fmt::format("invalid type: {}, expected a string", unexpected(v));
      return {};
    }
    return std::string(v.get_string());
  }

  const json::object& object_;
  std::optional<std::string> error_;
};

}  // namespace

sorn::Result<CdpMessage> parse_cdp_message(std::string_view text) {
  auto document = sorn::json::parse_document(text);
  if (!document) return sorn::fail("JSON parse error: " + document.error());
  const Node& node = *document;
  // "id" is tested first, so an object holding both id and method is read as a response.
  if (node.is_object() && node.find("id") != nullptr) {
    auto response = read_response(node);
    if (!response) return sorn::fail("Response parse error: " + response.error());
    return CdpMessage(std::move(*response));
  }
  if (node.is_object() && node.find("method") != nullptr) {
    auto event = read_event(node);
    if (!event) return sorn::fail("Event parse error: " + event.error());
    return CdpMessage(std::move(*event));
  }
  // Covers a top-level array or scalar, and an object with neither key.
  return sorn::fail("Unknown CDP message format");
}

namespace {

// Present and not null: moved out of the parsed object.
std::optional<json::value> take_optional(json::object& object, std::string_view key) {
  // Moves the value out and leaves the parsed object's member emptied; callers pass a document
  // they own and discard.
  auto it = object.find(key);
  if (it == object.end() || it->value().is_null()) return std::nullopt;
  return std::move(it->value());
}

std::optional<CdpResponse> response_from(json::object& object) {
  CdpResponse out;
  const json::value& id = object.at("id");
  // Boost.JSON stores a non-negative integer that fits in int64 as int64, so most ids take the
  // second branch: id 7 gives 7, and id -1 rejects the response.
  if (id.is_uint64()) out.id = id.get_uint64();
  else if (id.is_int64() && id.get_int64() >= 0) out.id = static_cast<std::uint64_t>(id.get_int64());
  else return std::nullopt;
  // A present null error means no error, as in the strict reader.
  if (auto it = object.find("error"); it != object.end() && !it->value().is_null()) {
    auto* error = it->value().if_object();
    if (!error) return std::nullopt;
    const auto* code = error->if_contains("code");
    const auto* message = error->if_contains("message");
    // Both code and message are required; a floating-point code or a missing message rejects the
    // whole response, not just its error.
    if (!code || !code->is_int64() || !message || !message->is_string()) return std::nullopt;
    CdpError read;
    read.code = code->get_int64();
    read.message = std::string(message->get_string());
    read.data = take_optional(*error, "data");
    out.error = std::move(read);
  }
  out.result = take_optional(object, "result");
  return out;
}

std::optional<CdpEvent> event_from(json::object& object) {
  CdpEvent out;
  const json::value& method = object.at("method");
  if (!method.is_string()) return std::nullopt;
  // A null sessionId counts as absent; any other kind that is not a string rejects the event.
  if (auto it = object.find("sessionId"); it != object.end() && !it->value().is_null()) {
    if (!it->value().is_string()) return std::nullopt;
    out.session_id = std::string(it->value().get_string());
  }
  out.method = std::string(method.get_string());
  out.params = take_optional(object, "params");
  return out;
}

}  // namespace

std::optional<CdpMessage> read_cdp_message(std::string_view text) {
  bool repeated_key = false;
  // Besides parsing, reports whether any object in the text repeats a key.
  auto parsed = sorn::json::parse_value(text, repeated_key);
  if (!parsed) return std::nullopt;
  if (repeated_key) {
    // The record rules refuse some repeated fields: the strict reader decides.
    auto message = parse_cdp_message(text);
    // The strict reader's error text is discarded; this reader reports only that it failed.
    if (!message) return std::nullopt;
    return std::move(*message);
  }
  auto* object = parsed->if_object();
  // A top-level value that is not an object yields nullopt.
  if (!object) return std::nullopt;
  if (object->contains("id")) {
    auto response = response_from(*object);
    if (!response) return std::nullopt;
    return CdpMessage(std::move(*response));
  }
  if (object->contains("method")) {
    auto event = event_from(*object);
    if (!event) return std::nullopt;
    return CdpMessage(std::move(*event));
  }
  return std::nullopt;
}

// Writes id and method, then params and sessionId only when set. For example, id 3 with method
// Page.enable and neither optional gives {"id":3,"method":"Page.enable"}.
std::string serialize_cdp_request(const CdpRequest& request) {
  std::string out;
  out.reserve(64 + request.method.size());
  out += "{\"id\":";
  out += std::to_string(request.id);
  out += ",\"method\":";
  sorn::json::append_string(out, request.method);
  if (request.params) {
    out += ",\"params\":";
    sorn::json::append_text(out, *request.params);
  }
  if (request.session_id) {
    out += ",\"sessionId\":";
    sorn::json::append_string(out, *request.session_id);
  }
  out += '}';
  return out;
}

sorn::Result<TargetInfo> target_info_from_value(const json::value& value) {
  // A value that is not an object is named in the message; an array gives "invalid type: sequence,
  // expected struct TargetInfo".
  if (!value.is_object())
    return sorn::fail(fmt::format("invalid type: {}, expected struct TargetInfo", unexpected(value)));
  ValueRecord r(value.get_object());
  TargetInfo out;
  // Every field is read even after a failure; ValueRecord keeps only the first error.
  out.target_id = r.text("targetId");
  out.type = r.text("type");
  out.title = r.text("title");
  out.url = r.text("url");
  out.attached = r.boolean_or_false("attached");
  out.opener_id = r.optional_text("openerId");
  out.browser_context_id = r.optional_text("browserContextId");
  if (r.error()) return sorn::fail(*r.error());
  return out;
}

json::value target_info_to_json(const TargetInfo& target) {
  json::object out;
  // Reserves seven slots: five keys always written and two optional ones, which are left out when
  // empty.
  out.reserve(7);
  out.emplace("targetId", target.target_id);
  out.emplace("type", target.type);
  out.emplace("title", target.title);
  out.emplace("url", target.url);
  out.emplace("attached", target.attached);
  if (target.opener_id) out.emplace("openerId", *target.opener_id);
  if (target.browser_context_id) out.emplace("browserContextId", *target.browser_context_id);
  return out;
}

namespace {

std::string debug_optional(const std::optional<json::value>& value) {
  // The value is written compactly, in the same Some(...)/None form used by the reply debug
  // strings.
  return value ? "Some(" + sorn::json::to_text(*value) + ")" : "None";
}

}  // namespace

// The message is quoted with debug_quoted, so quotes and control characters inside it stay
// readable on one line.
std::string debug_string(const CdpError& error) {
  return fmt::format("CdpError {{ code: {}, message: {}, data: {} }}", error.code,
                     debug_quoted(error.message), debug_optional(error.data));
}

std::string debug_string(const CdpResponse& response) {
  return fmt::format("CdpResponse {{ id: {}, result: {}, error: {} }}", response.id,
                     debug_optional(response.result),
                     response.error ? "Some(" + debug_string(*response.error) + ")" : "None");
}

}  // namespace sorn_lib::cdp
