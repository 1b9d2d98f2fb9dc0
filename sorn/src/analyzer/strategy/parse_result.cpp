/*
 * Builds parse results stamped with the current time and renders them. to_json gives the top-level
 * fields in fixed order plus a key-sorted copy of details, and to_text writes that object keeping
 * its order.
 */
#include "sorn/src/analyzer/strategy/parse_result.hpp"

#include "common/json/writer.hpp"
#include "common/time/rfc3339.hpp"

namespace sorn_lib::analyzer::strategy {
namespace {

// Shared by http and ws, so the two differ only in parser_type. The timestamp is the moment of
// this call, not of the captured message.
StrategyParseResult make(ParserType type, std::string_view strategy_id, std::string_view url,
                         std::uint64_t content_length, boost::json::value details) {
  StrategyParseResult result;
  result.parser_type = type;
  result.strategy_type = std::string(strategy_id);
  result.url = std::string(url);
  result.content_length = content_length;
  result.timestamp = sorn::time::now_rfc3339_utc();
  result.details = std::move(details);
  return result;
}

}  // namespace

StrategyParseResult StrategyParseResult::http(std::string_view strategy_id, std::string_view url,
                                              std::uint64_t content_length, boost::json::value details) {
  return make(ParserType::http, strategy_id, url, content_length, std::move(details));
}

StrategyParseResult StrategyParseResult::ws(std::string_view strategy_id, std::string_view url,
                                            std::uint64_t content_length, boost::json::value details) {
  return make(ParserType::ws, strategy_id, url, content_length, std::move(details));
}

boost::json::object StrategyParseResult::to_json() const {
  boost::json::object out;
  out["parser_type"] = parser_type == ParserType::http ? "http" : "ws";
  out["strategy_type"] = strategy_type;
  out["url"] = url;
  out["content_length"] = content_length;
  out["timestamp"] = timestamp;
  // Sorting a copy leaves this result's own details untouched, so repeated calls on a const result
  // give the same output.
  boost::json::value sorted = details;
  sorn::json::sort_keys(sorted);
  out["details"] = std::move(sorted);
  return out;
}

// to_text_in_order keeps to_json's insertion order, so the top-level keys appear as declared while
// details comes out sorted.
std::string StrategyParseResult::to_text() const { return sorn::json::to_text_in_order(to_json()); }

}  // namespace sorn_lib::analyzer::strategy
