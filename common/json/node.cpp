/*
 * Node lookup, two-way conversion between Node trees and the Boost.JSON DOM, and the description
 * of a found value used in type errors. to_value and from_value both recurse over items and
 * members. from_value draws every begin, key end and end from one counter in document order, so
 * positions still sort failures even without real line and column data. unexpected() uses
 * debug_quoted for string values.
 */
#include "common/json/reader.hpp"
#include "common/json/writer.hpp"

#include <boost/json.hpp>

namespace sorn::json {
namespace {

// Rust's debug form of a string, as serde quotes it in type errors.
std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          static constexpr char kHex[] = "0123456789abcdef";
          out += "\\u{";
          if (byte >= 0x10) out += kHex[byte >> 4];
          out += kHex[byte & 0xf];
          out += '}';
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace

const Node* Node::find(std::string_view key) const {
  // The search runs from the back so that the last of several duplicates is found, which agrees
  // with to_value, where later members overwrite earlier ones.
  for (auto it = members.rbegin(); it != members.rend(); ++it)
    if (it->key == key) return &it->value;
  return nullptr;
}

boost::json::value Node::to_value() const {
  switch (kind) {
    case Kind::null: return nullptr;
    case Kind::boolean: return boolean;
    case Kind::int64: return int64;
    case Kind::uint64: return uint64;
    case Kind::double_: return double_;
    case Kind::string: return boost::json::string(string);
    case Kind::array: {
      boost::json::array array;
      array.reserve(items.size());
      for (const auto& item : items) array.push_back(item.to_value());
      return array;
    }
    case Kind::object: {
      boost::json::object object;
      object.reserve(members.size());
      // For a repeated key, insert_or_assign replaces the earlier value with the later one.
      for (const auto& member : members) object.insert_or_assign(member.key, member.value.to_value());
      return object;
    }
  }
  // This is reached only if `kind` holds a value outside the enumerators.
  return nullptr;
}

namespace {

void fill_from_value(Node& out, const boost::json::value& value, std::size_t& ordinal) {
  // The counter is shared across the whole tree. For [true]: the array begins at 0, the item
  // begins at 1 and ends at 2, and the array ends at 3.
  out.begin = {1, ordinal++};
  switch (value.kind()) {
    case boost::json::kind::null: out.kind = Node::Kind::null; break;
    case boost::json::kind::bool_: out.kind = Node::Kind::boolean; out.boolean = value.get_bool(); break;
    case boost::json::kind::int64: out.kind = Node::Kind::int64; out.int64 = value.get_int64(); break;
    case boost::json::kind::uint64: out.kind = Node::Kind::uint64; out.uint64 = value.get_uint64(); break;
    case boost::json::kind::double_: out.kind = Node::Kind::double_; out.double_ = value.get_double(); break;
    case boost::json::kind::string: out.kind = Node::Kind::string; out.string = value.get_string(); break;
    case boost::json::kind::array:
      out.kind = Node::Kind::array;
      out.items.resize(value.get_array().size());
      for (std::size_t i = 0; i < out.items.size(); ++i) fill_from_value(out.items[i], value.get_array()[i], ordinal);
      break;
    case boost::json::kind::object:
      out.kind = Node::Kind::object;
      for (const auto& entry : value.get_object()) {
        Member member;
        member.key = entry.key();
        // A key's end takes its own number before its value's numbers, so a failure at the key
        // sorts before any failure inside the value.
        member.key_end = {1, ordinal++};
        fill_from_value(member.value, entry.value(), ordinal);
        out.members.push_back(std::move(member));
      }
      break;
  }
  out.end = {1, ordinal++};
}

}  // namespace

Node Node::from_value(const boost::json::value& value) {
  Node out;
  std::size_t ordinal = 0;
  fill_from_value(out, value, ordinal);
  return out;
}

std::string Node::unexpected() const {
  switch (kind) {
    case Kind::null: return "null";
    case Kind::boolean: return boolean ? "boolean `true`" : "boolean `false`";
    // Signed and unsigned integers print alike as "integer", so the storage split never shows in
    // messages.
    case Kind::int64: return "integer `" + std::to_string(int64) + "`";
    case Kind::uint64: return "integer `" + std::to_string(uint64) + "`";
    case Kind::double_: return "floating point `" + double_text(double_) + "`";
    case Kind::string: return "string " + debug_quoted(string);
    case Kind::array: return "sequence";
    case Kind::object: return "map";
  }
  // This is reached only for a `kind` outside the enumerators.
  return {};
}

}  // namespace sorn::json
