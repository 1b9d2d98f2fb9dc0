#pragma once
// What a strategy returns for one message. Its JSON form keeps the declared
// field order with every key present; `details` is a free map, written with
// its keys sorted.
#include <boost/json/value.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace sorn_lib::analyzer::strategy {

enum class ParserType { http, ws };

struct StrategyParseResult {
  ParserType parser_type = ParserType::ws;
  std::string strategy_type;
  std::string url;
  std::uint64_t content_length = 0;
  std::string timestamp;  // RFC 3339 UTC of construction, "+00:00"
  boost::json::value details;

  static StrategyParseResult http(std::string_view strategy_id, std::string_view url, std::uint64_t content_length,
                                  boost::json::value details);
  static StrategyParseResult ws(std::string_view strategy_id, std::string_view url, std::uint64_t content_length,
                                boost::json::value details);

  boost::json::object to_json() const;
  std::string to_text() const;
};

}  // namespace sorn_lib::analyzer::strategy
