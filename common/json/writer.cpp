/*
 * Turns Boost.JSON values into text by recursive descent. append_value dispatches on the value's
 * kind, and objects and arrays recurse with a depth used for indentation. A Layout chooses sorted
 * or insertion key order, and compact or two-space pretty output. Scalars go through
 * append_integer, append_double and append_string, which are also exported for hand-built output.
 * sort_keys reorders objects in place for the insertion-order writers. compact_length predicts the
 * byte length of to_text by following the same escaping and number rules without building the
 * text.
 */
#include "common/json/writer.hpp"

#include <boost/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace sorn::json {
namespace {

enum class Order { sorted, inserted };

struct Layout {
  Order order;
  bool pretty;
};

// Writes a newline, then two spaces per level; depth 2 gives four spaces.
void append_newline(std::string& out, std::size_t depth) {
  out.push_back('\n');
  out.append(depth * 2, ' ');
}

void append_value(std::string& out, const boost::json::value& value, Layout layout, std::size_t depth);

void append_member(std::string& out, const boost::json::key_value_pair& member, Layout layout,
                   std::size_t depth, bool first) {
  // The comma comes before the newline, so in pretty output each line ends with its comma. Members
  // sit one level deeper than their braces.
  if (!first) out.push_back(',');
  if (layout.pretty) append_newline(out, depth + 1);
  append_string(out, member.key());
  out.push_back(':');
  if (layout.pretty) out.push_back(' ');
  append_value(out, member.value(), layout, depth + 1);
}

void append_object(std::string& out, const boost::json::object& object, Layout layout, std::size_t depth) {
  out.push_back('{');
  // An empty object prints "{}" even in pretty mode, with no newline inside.
  if (object.empty()) {
    out.push_back('}');
    return;
  }
  if (layout.order == Order::sorted) {
    // Pointers to the members, on the stack for the usual small objects.
    constexpr std::size_t kOnStack = 32;
    // Up to 32 member pointers fit on the stack; larger objects use the heap vector instead.
    const boost::json::key_value_pair* stack[kOnStack];
    std::vector<const boost::json::key_value_pair*> heap;
    const boost::json::key_value_pair** members = stack;
    if (object.size() > kOnStack) {
      heap.resize(object.size());
      members = heap.data();
    }
    std::size_t count = 0;
    for (const auto& member : object) members[count++] = &member;
    // string_view comparison is byte-wise (char_traits compares as unsigned char).
    std::sort(members, members + count, [](const auto* a, const auto* b) { return a->key() < b->key(); });
    for (std::size_t i = 0; i < count; ++i) append_member(out, *members[i], layout, depth, i == 0);
  } else {
    bool first = true;
    for (const auto& member : object) {
      append_member(out, member, layout, depth, first);
      first = false;
    }
  }
  // The closing brace goes on its own line at the parent's depth.
  if (layout.pretty) append_newline(out, depth);
  out.push_back('}');
}

void append_array(std::string& out, const boost::json::array& array, Layout layout, std::size_t depth) {
  out.push_back('[');
  // An empty array is "[]" in both layouts.
  if (array.empty()) {
    out.push_back(']');
    return;
  }
  bool first = true;
  for (const auto& item : array) {
    if (!first) out.push_back(',');
    first = false;
    if (layout.pretty) append_newline(out, depth + 1);
    append_value(out, item, layout, depth + 1);
  }
  if (layout.pretty) append_newline(out, depth);
  out.push_back(']');
}

void append_value(std::string& out, const boost::json::value& value, Layout layout, std::size_t depth) {
  switch (value.kind()) {
    case boost::json::kind::null: out.append("null"); break;
    case boost::json::kind::bool_: out.append(value.get_bool() ? "true" : "false"); break;
    case boost::json::kind::int64: append_integer(out, value.get_int64()); break;
    case boost::json::kind::uint64: append_integer(out, value.get_uint64()); break;
    case boost::json::kind::double_: append_double(out, value.get_double()); break;
    case boost::json::kind::string: append_string(out, value.get_string()); break;
    case boost::json::kind::array: append_array(out, value.get_array(), layout, depth); break;
    case boost::json::kind::object: append_object(out, value.get_object(), layout, depth); break;
  }
}

std::string write(const boost::json::value& value, Layout layout) {
  std::string out;
  append_value(out, value, layout, 0);
  return out;
}

}  // namespace

std::string to_text(const boost::json::value& value) { return write(value, {Order::sorted, false}); }

void append_text(std::string& out, const boost::json::value& value) {
  // Appends to the end of `out` without clearing what is already there.
  append_value(out, value, {Order::sorted, false}, 0);
}

std::string to_pretty_text(const boost::json::value& value) { return write(value, {Order::sorted, true}); }

std::string to_text_in_order(const boost::json::value& value) {
  return write(value, {Order::inserted, false});
}

std::string to_pretty_text_in_order(const boost::json::value& value) {
  return write(value, {Order::inserted, true});
}

void sort_keys(boost::json::value& value) {
  // The order of array items is kept; only objects inside the array are reordered.
  if (auto* array = value.if_array()) {
    for (auto& item : *array) sort_keys(item);
    return;
  }
  auto* object = value.if_object();
  if (!object) return;
  // Children are sorted first, so nested objects get ordered even when this object is already in
  // order.
  for (auto& member : *object) sort_keys(member.value());
  std::vector<boost::json::key_value_pair*> members;
  members.reserve(object->size());
  for (auto& member : *object) members.push_back(&member);
  // An object already in order is left as it is, which avoids rebuilding it.
  if (std::is_sorted(members.begin(), members.end(),
                     [](const auto* a, const auto* b) { return a->key() < b->key(); }))
    return;
  std::sort(members.begin(), members.end(), [](const auto* a, const auto* b) { return a->key() < b->key(); });
  // The rebuilt object uses the original's storage. Each value is moved out of its old member
  // before the object is replaced.
  boost::json::object sorted(object->storage());
  sorted.reserve(object->size());
  for (auto* member : members) sorted.emplace(member->key(), std::move(member->value()));
  *object = std::move(sorted);
}

// Shortest round-trip digits laid out the way ryu's "pretty" form does:
// plain decimals for exponents in [-5, 16), otherwise d.ddde±x.
void append_double(std::string& out, double number) {
  // NaN and the infinities become null, because JSON has no literal for them.
  if (!std::isfinite(number)) {
    out.append("null");
    return;
  }
  // signbit also catches -0.0, which prints as "-0.0".
  if (std::signbit(number)) {
    out.push_back('-');
    number = -number;
  }
  char buffer[32];
  // Without a precision argument, to_chars gives the shortest digits that read back to the same
  // double.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
  // buffer holds "d[.ddd]e±xx".
  char* e = std::find(buffer, end, 'e');
  char digits[20];
  std::size_t length = 0;
  for (char* p = buffer; p != e; ++p)
    if (*p != '.') digits[length++] = *p;
  int exponent10 = 0;
  // A leading '+' is skipped before parsing, so "e+03" gives 3 and "e-07" gives -7.
  std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), end, exponent10);
  // The value is 0.digits * 10^kk.
  const int kk = exponent10 + 1;
  const int n = static_cast<int>(length);
  // An integral value with at most 16 integer digits: "15" then kk-n = 2 zeros then ".0" gives
  // "1500.0". Zero comes out of to_chars as "0e+00", giving kk 1 and n 1, so it prints "0.0".
  if (kk >= n && kk <= 16) {
    out.append(digits, length);
    out.append(static_cast<std::size_t>(kk - n), '0');
    out.append(".0");
  } else if (kk > 0 && kk <= 16) {
    out.append(digits, static_cast<std::size_t>(kk));
    out.push_back('.');
    out.append(digits + kk, static_cast<std::size_t>(n - kk));
  } else if (kk > -5 && kk <= 0) {
    out.append("0.");
    out.append(static_cast<std::size_t>(-kk), '0');
    out.append(digits, length);
  } else {
    // Exponent form with exponent kk-1, written by append_integer with no '+' and no padding. For
    // example, 1e21 (kk 22) prints "1e21" and 1.5e-7 (kk -6) prints "1.5e-7".
    out.push_back(digits[0]);
    if (length > 1) {
      out.push_back('.');
      out.append(digits + 1, length - 1);
    }
    out.push_back('e');
    append_integer(out, kk - 1);
  }
}

std::string double_text(double number) {
  std::string out;
  append_double(out, number);
  return out;
}

namespace {

constexpr auto kEscaped = [] {
  // Marks control bytes below 0x20, the double quote and the backslash. Bytes 0x7f and above,
  // including UTF-8 sequences, pass through unescaped.
  std::array<bool, 256> escaped{};
  for (int byte = 0; byte < 0x20; ++byte) escaped[byte] = true;
  escaped['"'] = escaped['\\'] = true;
  return escaped;
}();

}  // namespace

void append_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Reserves enough room for the quotes and an escape-free text.
  out.reserve(out.size() + text.size() + 2);
  out.push_back('"');
  std::size_t run = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!kEscaped[byte]) continue;
    // Copies each run of plain bytes in one append instead of byte by byte.
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (byte) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\f': out.append("\\f"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      default: {
        const char escape[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xf]};
        out.append(escape, sizeof escape);
      }
    }
  }
  out.append(text.data() + run, text.size() - run);
  out.push_back('"');
}

namespace {

std::size_t string_length(std::string_view text) {
  std::size_t length = text.size() + 2;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (!kEscaped[byte]) continue;
    switch (byte) {
      case '"': case '\\': case '\b': case '\f': case '\n': case '\r': case '\t': length += 1; break;
      default: length += 5;  // six-byte escape
    }
  }
  return length;
}

template <std::integral Int>
std::size_t integer_length(Int number) {
  char digits[24];
  // Counts the bytes to_chars would write, including any minus sign. The 24-byte buffer holds the
  // longest 64-bit integer.
  return static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, number).ptr - digits);
}

}  // namespace

std::size_t compact_length(const boost::json::value& value) {
  switch (value.kind()) {
    case boost::json::kind::null: return 4;
    case boost::json::kind::bool_: return value.get_bool() ? 4 : 5;
    case boost::json::kind::int64: return integer_length(value.get_int64());
    case boost::json::kind::uint64: return integer_length(value.get_uint64());
    case boost::json::kind::double_: {
      // Doubles are rare in frames; their shortest form needs the digits anyway.
      thread_local std::string digits;
      digits.clear();
      append_double(digits, value.get_double());
      return digits.size();
    }
    case boost::json::kind::string: return string_length(value.get_string());
    case boost::json::kind::array: {
      const auto& array = value.get_array();
      // Two brackets, plus one comma between each pair of items. For example, [1,2,3] gives 2 + 2
      // + 3 = 7.
      std::size_t length = 2 + (array.empty() ? 0 : array.size() - 1);
      for (const auto& item : array) length += compact_length(item);
      return length;
    }
    case boost::json::kind::object: {
      const auto& object = value.get_object();
      // Braces, commas between members, a colon each.
      std::size_t length = 2 + (object.empty() ? 0 : object.size() - 1) + object.size();
      for (const auto& member : object) length += string_length(member.key()) + compact_length(member.value());
      return length;
    }
  }
  // Every kind returns inside the switch; this line only gives the function a return after it.
  return 0;
}

}  // namespace sorn::json
