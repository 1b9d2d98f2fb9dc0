#pragma once
// An HTTP status as the board shows it: the code, a blank and the standard
// reason phrase ("404 Not Found", "418 I'm a teapot"), or
// "<unknown status code>" for a code without one. Beast's own table is not
// the standard one (it names 444, 499 and 599 and lacks 418 and 425).
#include <string>
#include <string_view>

namespace sorn_ruvu_lib::net {

std::string_view standard_reason(long code);  // empty when the code has none
std::string status_text(long code);

}  // namespace sorn_ruvu_lib::net
