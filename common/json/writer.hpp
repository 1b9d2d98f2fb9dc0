#pragma once
// JSON text output with the project's rules: compact, keys in ascending byte
// order for free maps (and every record nested in them), integers as
// integers, doubles in the shortest form that reads back with ".0" when
// integral, non-finite doubles as null. Boost.JSON's own serializer does not
// follow these rules: always write through here.
#include <boost/json/value.hpp>

#include <charconv>
#include <concepts>
#include <string>
#include <string_view>

namespace sorn::json {

// Compact text, object keys sorted at every depth.
std::string to_text(const boost::json::value& value);
void append_text(std::string& out, const boost::json::value& value);

// Two-space indented text ("key": value), keys sorted at every depth.
std::string to_pretty_text(const boost::json::value& value);

// Compact / pretty text that keeps each object's insertion order: for a
// record written on its own, built with its fields in declared order. A free
// map placed inside such a record is sorted first with sort_keys().
std::string to_text_in_order(const boost::json::value& value);
std::string to_pretty_text_in_order(const boost::json::value& value);

// Reorders every object inside `value` by key, in place.
void sort_keys(boost::json::value& value);

// Pieces for hand-written output on hot paths.
void append_double(std::string& out, double number);  // 1000.0, 1e21, 1.5e-7, -0.0, null
void append_string(std::string& out, std::string_view text);  // quoted, escaped
std::string double_text(double number);

// Byte length of to_text(value), counted without writing the text (key
// order does not change the length).
std::size_t compact_length(const boost::json::value& value);

template <std::integral Int>
void append_integer(std::string& out, Int number) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

}  // namespace sorn::json
