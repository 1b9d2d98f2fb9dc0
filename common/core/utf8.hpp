#pragma once
// Well-formed UTF-8 as Unicode defines it: no overlong forms, no surrogates,
// nothing above U+10FFFF, no sequence cut short.
#include <cstddef>
#include <string_view>

namespace sorn {

bool valid_utf8(std::string_view text);

// The first `count` characters of well-formed UTF-8 text (all of it when
// shorter); a character is a lead byte with its continuation bytes.
std::string_view utf8_prefix(std::string_view text, std::size_t count);

}  // namespace sorn
