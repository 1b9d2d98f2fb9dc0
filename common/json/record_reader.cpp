/*
 * Checks a parsed JSON object field by field and keeps only one error: the one at the earliest
 * position in the text, which is where a streaming reader would stop. The typed getters find keys
 * through lookup(), which also remembers each key asked for. Required getters record a "missing
 * field" error and return an empty value. Optional getters treat an absent or null field as
 * nullopt. finish() adds duplicate-field errors for the remembered keys and turns the kept error
 * into a failed Result. include() folds a nested reader's error into this one under the same
 * earliest-wins rule.
 */
#include "common/json/reader.hpp"

#include <algorithm>
#include <limits>

namespace sorn::json {
namespace {

// Compares line first, then column. Equal positions are not "before", so at a tie fail() keeps the
// error it already holds.
bool before(Position a, Position b) { return a.line < b.line || (a.line == b.line && a.column < b.column); }

// A streaming reader meets a mismatched scalar after reading it, but a
// sequence or map at its opening bracket.
Position type_error_at(const Node& node) {
  // For example, if a string was expected, `[1]` is reported at its '[' and `5` is reported just
  // past the 5.
  return node.kind == Node::Kind::array || node.kind == Node::Kind::object ? node.begin : node.end;
}

}  // namespace

// A node that is not an object records its error here. After that, lookup() returns nullptr, so no
// further missing-field errors pile up.
RecordReader::RecordReader(const Node& node, std::string expected) : node_(node) {
  if (!node.is_object()) fail("invalid type: " + node.unexpected() + ", expected " + expected, type_error_at(node));
}

void RecordReader::fail(std::string text, Position at) {
  if (error_ && !before(at, error_at_)) return;
  error_ = std::move(text);
  error_at_ = at;
}

void RecordReader::include(RecordReader& nested) {
  (void)nested.finish();
  // finish() runs the nested reader's duplicate checks. Its formatted Result is thrown away; only
  // the raw text and position are merged into this reader.
  if (nested.error_) fail(*nested.error_, nested.error_at_);
}

const Node* RecordReader::lookup(std::string_view key) {
  if (!node_.is_object()) return nullptr;
  // The key is recorded once, even if the field is absent. finish() then checks for duplicates
  // only among keys the caller actually asked for.
  if (std::find(read_keys_.begin(), read_keys_.end(), key) == read_keys_.end()) read_keys_.emplace_back(key);
  // The first member with a matching key wins; finish() reports any later copy of it.
  for (const auto& member : node_.members)
    if (member.key == key) return &member.value;
  return nullptr;
}

const Node* RecordReader::required(std::string_view key) {
  const Node* found = lookup(key);
  // The missing-field error points at the object's end. A non-object node already failed in the
  // constructor, so it gets no second error here.
  if (!found && node_.is_object()) fail("missing field `" + std::string(key) + "`", node_.end);
  return found;
}

namespace {

void type_error(RecordReader& reader, const Node& node, std::string_view expected) {
  reader.fail("invalid type: " + node.unexpected() + ", expected " + std::string(expected), type_error_at(node));
}

std::optional<std::string> read_text(RecordReader& reader, const Node& node) {
  if (node.kind == Node::Kind::string) return node.string;
  type_error(reader, node, "a string");
  return std::nullopt;
}

std::optional<std::int64_t> read_int64(RecordReader& reader, const Node& node) {
  switch (node.kind) {
    case Node::Kind::int64: return node.int64;
    case Node::Kind::uint64:
      // A uint64 node is reported as an invalid value rather than an invalid type, and at its end.
      reader.fail("invalid value: " + node.unexpected() + ", expected i64", node.end);
      return std::nullopt;
    default: type_error(reader, node, "i64"); return std::nullopt;
  }
}

std::optional<std::uint64_t> read_uint64(RecordReader& reader, const Node& node) {
  switch (node.kind) {
    case Node::Kind::uint64: return node.uint64;
    case Node::Kind::int64:
      // A non-negative int64 converts without loss. For example, -1 records "invalid value: ...,
      // expected u64" and returns nullopt.
      if (node.int64 >= 0) return static_cast<std::uint64_t>(node.int64);
      reader.fail("invalid value: " + node.unexpected() + ", expected u64", node.end);
      return std::nullopt;
    default: type_error(reader, node, "u64"); return std::nullopt;
  }
}

std::optional<double> read_number(RecordReader& reader, const Node& node) {
  switch (node.kind) {
    // Integers are widened to double, so magnitudes above 2^53 may be rounded.
    case Node::Kind::int64: return static_cast<double>(node.int64);
    case Node::Kind::uint64: return static_cast<double>(node.uint64);
    case Node::Kind::double_: return node.double_;
    default: type_error(reader, node, "f64"); return std::nullopt;
  }
}

std::optional<bool> read_boolean(RecordReader& reader, const Node& node) {
  if (node.kind == Node::Kind::boolean) return node.boolean;
  type_error(reader, node, "a boolean");
  return std::nullopt;
}

// Required fields fall back to an empty value once the failure is recorded.
template <class Read>
auto value_or_empty(RecordReader& reader, const Node* found, Read read) {
  using T = typename decltype(read(reader, *found))::value_type;
  // T is the value type of the read function's optional. It is used when the field is missing (the
  // error is already recorded by required()) and when a type error occurs, giving "", 0 or false.
  return found ? read(reader, *found).value_or(T{}) : T{};
}

// Optional fields: absent or null is nothing.
template <class Read>
auto unless_null(RecordReader& reader, const Node* found, Read read) -> decltype(read(reader, *found)) {
  // Absent and explicit null both give nullopt with no error. A present field of the wrong type
  // still records an error.
  if (!found || found->kind == Node::Kind::null) return std::nullopt;
  return read(reader, *found);
}

}  // namespace

// Each required getter marks its key as read even when the field is missing.
std::string RecordReader::text(std::string_view key) { return value_or_empty(*this, required(key), read_text); }
std::int64_t RecordReader::int64(std::string_view key) { return value_or_empty(*this, required(key), read_int64); }
std::uint64_t RecordReader::uint64(std::string_view key) { return value_or_empty(*this, required(key), read_uint64); }
double RecordReader::number(std::string_view key) { return value_or_empty(*this, required(key), read_number); }
bool RecordReader::boolean(std::string_view key) { return value_or_empty(*this, required(key), read_boolean); }
// Returns nullptr when the field is missing, after recording the error. A JSON null is returned as
// a node, not as nullptr.
const Node* RecordReader::node(std::string_view key) { return required(key); }

std::optional<std::string> RecordReader::optional_text(std::string_view key) {
  return unless_null(*this, lookup(key), read_text);
}
std::optional<std::uint64_t> RecordReader::optional_uint64(std::string_view key) {
  return unless_null(*this, lookup(key), read_uint64);
}
// Records no error. A null value comes back as a null node, not nullptr.
const Node* RecordReader::optional_node(std::string_view key) { return lookup(key); }

std::optional<RecordReader::Failure> RecordReader::finish_failure() {
  // A second occurrence of a field that was read is reported at its key.
  for (const auto& key : read_keys_) {
    bool seen = false;
    // Scans all members once per read key. The break stops after the second occurrence, so each
    // key gets at most one duplicate error.
    for (const auto& member : node_.members) {
      if (member.key != key) continue;
      if (seen) {
        // Points at the second occurrence's key. Under the earliest-wins rule, an earlier error
        // elsewhere still takes precedence.
        fail("duplicate field `" + key + "`", member.key_end);
        break;
      }
      seen = true;
    }
  }
  if (!error_) return std::nullopt;
  return Failure{*error_, error_at_};
}

Result<void> RecordReader::finish() {
  auto failure = finish_failure();
  if (!failure) return success();
  // The stored position is rendered into the message text through position_suffix.
  return sorn::fail(failure->text + position_suffix(failure->at));
}

}  // namespace sorn::json
