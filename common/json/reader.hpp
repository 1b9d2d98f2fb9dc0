#pragma once
// Strict reading of JSON text. parse_value gives a Boost.JSON DOM (nesting
// limit 128, a repeated key keeps its last value); parse_document keeps what
// strict record readers need: every member in text order, duplicates
// included, and where each value begins and ends, so errors carry
// " at line L column C" (column = bytes read on that line).
//
// Both run on our own small parser rather than Boost.JSON's: the texts and
// the places errors are reported at must match the system's reader byte for
// byte, and Boost's parser exposes neither.
//
// Error texts (the system's record-reading texts):
//   "EOF while parsing a value", "expected value", "trailing characters",
//   "recursion limit exceeded", "missing field `x`", "duplicate field `x`",
//   "invalid type: string \"abc\", expected i64", "invalid value: ...",
//   "invalid length N, expected ..."
// each followed by " at line L column C" when a position is known.
#include "common/core/result.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorn::json {

constexpr std::size_t kMaxDepth = 128;

struct Position {
  std::size_t line = 1;
  std::size_t column = 0;
};

// " at line L column C"
std::string position_suffix(Position at);

struct Member;

// One parsed value with its end position.
struct Node {
  enum class Kind { null, boolean, int64, uint64, double_, string, array, object };
  Kind kind = Kind::null;
  bool boolean = false;
  std::int64_t int64 = 0;
  std::uint64_t uint64 = 0;
  double double_ = 0;
  std::string string;
  std::vector<Node> items;       // array
  std::vector<Member> members;   // object, text order, duplicates kept
  Position begin;                // at the value's first byte
  Position end;                  // just past the value

  bool is_object() const { return kind == Kind::object; }
  // Last member named `key`, or null.
  const Node* find(std::string_view key) const;
  // DOM copy; of duplicate keys the last one wins.
  boost::json::value to_value() const;
  // Tree of an already parsed value, for readers that serve both sources.
  // Positions only order the values (line 1, column = the value's number in
  // document order), so "the earliest failure" still follows the value.
  static Node from_value(const boost::json::value& value);
  // serde-style description of what was found: `string "abc"`,
  // `integer `5``, `floating point `1.5``, `boolean `true``, `null`,
  // `sequence`, `map`.
  std::string unexpected() const;
};

struct Member {
  std::string key;
  Position key_end;  // past the key's closing quote and the blanks after it
  Node value;
};

// The whole text must be one value with nothing but whitespace after it.
Result<Node> parse_document(std::string_view text);
Result<boost::json::value> parse_value(std::string_view text);
// The same, also telling whether some object repeated a key (the DOM kept
// the last): readers with the strict record rules then take parse_document.
Result<boost::json::value> parse_value(std::string_view text, bool& repeated_key);

// Reads one record (a JSON object node) field by field. Of all failures the
// one earliest in the text is kept (as a streaming reader would meet it);
// reads after a failure return empty values. finish() reports it, or a
// duplicate of a field that was read. Members with other names are skipped.
// A field's value is taken from its first occurrence.
//
//   RecordReader r(node, "struct TargetInfo");
//   auto id = r.text("targetId");
//   auto attached = r.boolean("attached");
//   auto opener = r.optional_text("openerId");
//   if (auto done = r.finish(); !done) return done.take_error();
class RecordReader {
 public:
  // `expected` is the type description used when `node` is not an object,
  // e.g. "struct TargetInfo" or "a map".
  RecordReader(const Node& node, std::string expected);

  std::string text(std::string_view key);
  std::int64_t int64(std::string_view key);
  std::uint64_t uint64(std::string_view key);
  double number(std::string_view key);  // any JSON number
  bool boolean(std::string_view key);
  const Node* node(std::string_view key);  // any value, required

  std::optional<std::string> optional_text(std::string_view key);  // absent or null -> nullopt
  std::optional<std::uint64_t> optional_uint64(std::string_view key);
  const Node* optional_node(std::string_view key);  // absent -> nullptr

  // Records a custom failure at `at` (e.g. "invalid value: ...").
  void fail(std::string text, Position at);
  // Takes over the failure of a record nested in this one (finishing it).
  void include(RecordReader& nested);
  bool failed() const { return error_.has_value(); }
  Result<void> finish();
  // finish() without the position suffix: the failure and where it is.
  struct Failure {
    std::string text;
    Position at;
  };
  std::optional<Failure> finish_failure();

 private:
  const Node* required(std::string_view key);
  const Node* lookup(std::string_view key);

  const Node& node_;
  std::vector<std::string> read_keys_;
  std::optional<std::string> error_;  // without the position suffix
  Position error_at_;
};

// Member access on a DOM value with the exactness rules the system uses: an
// integer member that is fractional or out of range is not an integer.
const boost::json::value* member(const boost::json::value& object, std::string_view key);
std::optional<std::string_view> member_text(const boost::json::value& object, std::string_view key);
std::optional<std::int64_t> member_i64(const boost::json::value& object, std::string_view key);
std::optional<std::uint64_t> member_u64(const boost::json::value& object, std::string_view key);
std::optional<double> member_f64(const boost::json::value& object, std::string_view key);
std::optional<bool> member_bool(const boost::json::value& object, std::string_view key);
bool member_absent(const boost::json::value& object, std::string_view key);  // missing or null

std::optional<std::int64_t> as_i64(const boost::json::value& value);
std::optional<std::uint64_t> as_u64(const boost::json::value& value);
std::optional<double> as_f64(const boost::json::value& value);

}  // namespace sorn::json
