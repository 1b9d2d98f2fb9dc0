#include "sorn/src/prog/url_query.hpp"

namespace sorn_lib::prog {

std::optional<std::string> url_query_value(std::string_view url, std::string_view name) {
  const auto start = url.find('?');
  if (start == std::string_view::npos) return std::nullopt;
  auto query = url.substr(start + 1);
  query = query.substr(0, query.find('?'));
  while (true) {
    const auto amp = query.find('&');
    const auto piece = query.substr(0, amp);
    if (const auto eq = piece.find('='); eq != std::string_view::npos && piece.substr(0, eq) == name) {
      const auto value = piece.substr(eq + 1);
      return std::string(value.substr(0, value.find('=')));
    }
    if (amp == std::string_view::npos) return std::nullopt;
    query.remove_prefix(amp + 1);
  }
}

}  // namespace sorn_lib::prog
