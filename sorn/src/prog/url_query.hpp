#pragma once
// One parameter of a URL's query, read the way the game site's URLs are
// written: the query runs from the first "?" to the next "?" or the end,
// pieces split at "&", a value ends at a second "=", nothing is decoded and
// names compare exactly. An empty value counts as found.
#include <optional>
#include <string>
#include <string_view>

namespace sorn_lib::prog {

std::optional<std::string> url_query_value(std::string_view url, std::string_view name);

}  // namespace sorn_lib::prog
