/*
 * Default bodies for the optional ParseStrategy operations: sent frames and injected handles are
 * ignored, and stop finishes at once. The two analyze helpers chain the strategy's own filter
 * match into its parse.
 */
#include "sorn/src/analyzer/strategy/parse_strategy.hpp"

namespace sorn_lib::analyzer::strategy {

ParseOutcome ParseStrategy::parse_ws_sent(std::string_view, std::string_view, const PayloadData&) const {
  return std::nullopt;
}

// No match gives nullopt without parsing. On a match the filter's name is passed on, and the text
// is copied so the payload owns it.
ParseOutcome ParseStrategy::analyze_http(std::string_view url, std::string_view text) const {
  auto matched = match_http_filter(url);
  if (!matched) return std::nullopt;
  return parse_http(matched->name, url, PayloadData::from_text(std::string(text)));
}

ParseOutcome ParseStrategy::analyze_ws(std::string_view url, std::string_view text) const {
  auto matched = match_ws_filter(url);
  if (!matched) return std::nullopt;
  return parse_ws(matched->name, url, PayloadData::from_text(std::string(text)));
}

// Each handle is taken by value and released when the call returns.
void ParseStrategy::set_ws_result_store(ResultStoreHandle) {}
void ParseStrategy::set_app_handle(AppHandle) {}
void ParseStrategy::set_ws_instance_manager(InstanceManagerHandle) {}
void ParseStrategy::set_cdp_manager(CdpSlot) {}
void ParseStrategy::set_user_info(UserProfileSlot) {}

boost::asio::awaitable<void> ParseStrategy::stop() { co_return; }

}  // namespace sorn_lib::analyzer::strategy
