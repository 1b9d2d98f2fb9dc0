#pragma once
// UTF-8 helpers: well-formedness as Unicode defines it (no overlong forms, no
// surrogates, nothing above U+10FFFF, no sequence cut short), Unicode
// lower- and upper-casing and cuts that never split a character.
#include <cstddef>
#include <string>
#include <string_view>

namespace sorn {

bool valid_utf8(std::string_view text);

// Full Unicode lower-case mapping. Plain ASCII takes a fast path; text that
// is not well-formed UTF-8 has only its ASCII letters lowered.
std::string lower_case(std::string_view text);
// Full Unicode upper-case mapping ("straße" -> "STRASSE"), the same way.
std::string upper_case(std::string_view text);

// The longest prefix of at most `max_bytes` bytes that ends on a character
// boundary: a cut that falls inside a character ends before it.
std::string_view prefix_within_bytes(std::string_view text, std::size_t max_bytes);

// The first `count` characters (code points), or the whole text when shorter.
std::string_view first_characters(std::string_view text, std::size_t count);

}  // namespace sorn
