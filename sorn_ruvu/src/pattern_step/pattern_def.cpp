/*
 * Turns a JSON text into a list of PatternDef. Each entry is accepted either as an object, read
 * through the record reader, or as a five-item array, read position by position. Both readers put
 * the failing node's end position on the error, and the first failure ends parsing with no partial
 * list. Integers are range-checked into int32 whether the document gives them in signed or
 * unsigned form.
 */
#include "sorn_ruvu/src/pattern_step/pattern_def.hpp"

#include "common/json/reader.hpp"

#include <limits>
#include <optional>

namespace sorn_ruvu_lib::pattern_step {

namespace {

using sorn::json::Node;
using sorn::json::position_suffix;

// Record name used by the reader and in the length and type errors.
constexpr std::string_view kRecord = "struct PatternDef";
constexpr std::size_t kFields = 5;

// Error texts below come without their position; callers add it.
std::string type_error(const Node& node, std::string_view expected) {
  return "invalid type: " + node.unexpected() + ", expected " + std::string(expected);
}

// Empty text on success; the error text otherwise.
std::string read_text(const Node& node, std::string& out) {
  // out is left untouched on a type error.
  if (node.kind != Node::Kind::string) return type_error(node, "a string");
  out = node.string;
  return {};
}

std::string read_i32(const Node& node, std::int32_t& out) {
  constexpr auto lo = std::numeric_limits<std::int32_t>::min();
  constexpr auto hi = std::numeric_limits<std::int32_t>::max();
  // Example: -2147483649 as int64 or 2147483648 as uint64 is refused, while 2147483647 passes. Any
  // other kind gets a type error.
  if (node.kind == Node::Kind::int64) {
    if (node.int64 < lo || node.int64 > hi)
      return "invalid value: integer `" + std::to_string(node.int64) + "`, expected i32";
    out = static_cast<std::int32_t>(node.int64);
    return {};
  }
  if (node.kind == Node::Kind::uint64) {
    if (node.uint64 > static_cast<std::uint64_t>(hi))
      return "invalid value: integer `" + std::to_string(node.uint64) + "`, expected i32";
    out = static_cast<std::int32_t>(node.uint64);
    return {};
  }
  return type_error(node, "i32");
}

sorn::Result<PatternDef> read_object(const Node& node) {
  sorn::json::RecordReader reader(node, std::string(kRecord));
  PatternDef def;
  def.patt_code = reader.text("patt_code");
  def.patt_name = reader.text("patt_name");
  def.pattern = reader.text("pattern");
  for (auto [key, field] : {std::pair{"pick_level", &def.pick_level}, std::pair{"bet_row", &def.bet_row}}) {
    const Node* value = reader.node(key);
    // An absent key leaves the field at its default of 0 here. A bad value is filed with the
    // reader at the value's end position, and finish decides the result.
    if (value == nullptr) continue;
    if (std::string error = read_i32(*value, *field); !error.empty()) reader.fail(std::move(error), value->end);
  }
  if (auto done = reader.finish(); !done) return std::move(done).take_error();
  return def;
}

// Field order: patt_code, patt_name, pattern, pick_level, bet_row. A longer
// array is refused like a shorter one, naming its length.
sorn::Result<PatternDef> read_array(const Node& node) {
  if (node.items.size() != kFields) {
    return sorn::fail("invalid length " + std::to_string(node.items.size()) + ", expected " + std::string(kRecord) +
                      " with 5 elements" + position_suffix(node.end));
  }
  PatternDef def;
  const std::vector<Node>& items = node.items;
  std::size_t at = 0;
  // at advances only when the previous item read cleanly, so after a failure it still points at
  // the failing item. Example: a number in place of patt_name stops with at == 1, and the error
  // carries the position of items[1].
  std::string error = read_text(items[at], def.patt_code);
  if (error.empty()) error = read_text(items[++at], def.patt_name);
  if (error.empty()) error = read_text(items[++at], def.pattern);
  if (error.empty()) error = read_i32(items[++at], def.pick_level);
  if (error.empty()) error = read_i32(items[++at], def.bet_row);
  if (!error.empty()) return sorn::fail(error + position_suffix(items[at].end));
  return def;
}

}  // namespace

sorn::Result<std::vector<PatternDef>> parse_pattern_list(std::string_view text) {
  auto document = sorn::json::parse_document(text);
  if (!document) return std::move(document).take_error();
  const Node& root = *document;
  if (root.kind != Node::Kind::array) return sorn::fail(type_error(root, "a sequence") + position_suffix(root.end));

  std::vector<PatternDef> list;
  list.reserve(root.items.size());
  for (const Node& item : root.items) {
    // Scalars such as a bare string are refused outright, with an error naming the record type
    // expected.
    if (item.kind != Node::Kind::array && item.kind != Node::Kind::object)
      return sorn::fail(type_error(item, kRecord) + position_suffix(item.end));
    sorn::Result<PatternDef> def = item.kind == Node::Kind::array ? read_array(item) : read_object(item);
    if (!def) return std::move(def).take_error();
    list.push_back(std::move(*def));
  }
  return list;
}

}  // namespace sorn_ruvu_lib::pattern_step
