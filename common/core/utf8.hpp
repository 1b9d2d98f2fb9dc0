#pragma once
// Well-formed UTF-8 as Unicode defines it: no overlong forms, no surrogates,
// nothing above U+10FFFF, no sequence cut short.
#include <string_view>

namespace sorn {

bool valid_utf8(std::string_view text);

}  // namespace sorn
