// The three HTTP responses: the wallet balance, the table name file and the
// page URLs that carry the user's ids.
#include "sorn/src/analyzer/strategy/frame_args.hpp"
#include "sorn/src/analyzer/strategy/payload_json.hpp"
#include "sorn/src/analyzer/value_helpers.hpp"
#include "sorn/src/prog/prog_strategy.hpp"
#include "sorn/src/prog/url_query.hpp"

#include "common/json/writer.hpp"
#include "common/log/log.hpp"
#include "common/log/redact.hpp"

#include <re2/re2.h>

namespace sorn_lib::prog {

namespace ws = infrastructure::ws_broadcast;
using strategy::member_at;
using strategy::PayloadJson;

namespace {

// The body as JSON; raw bytes are skipped with a debug line.
std::optional<PayloadJson> body_json(const strategy::PayloadData& payload) {
  if (const auto* binary = payload.binary()) {
    SORN_LOG_DEBUG(kLogTarget, "[Prog] Skipping binary data ({} bytes) for HTTP", binary->bytes.size());
    return std::nullopt;
  }
  return PayloadJson::read(payload);
}

// `balance`, else `data.balance`, else `result.balance`.
const boost::json::value* balance_member(const boost::json::value& body) {
  if (const auto* top = member_at(body, "balance")) return top;
  for (auto outer : {"data", "result"}) {
    const auto* container = member_at(body, outer);
    if (const auto* inner = container ? member_at(*container, "balance") : nullptr) return inner;
  }
  return nullptr;
}

}  // namespace

strategy::ParseOutcome ProgStrategy::parse_http(std::string_view filter, std::string_view url,
                                                const strategy::PayloadData& payload) const {
  SORN_LOG_DEBUG(kLogTarget, "[Prog] parse_http called - filter: {}, url: {}", filter,
                 sorn::log::redact_session_ids(url));
  if (filter == "balance") return handle_balance_body(url, payload);
  if (filter == "table_name") return handle_table_name_body(url, payload);
  if (filter == "user_info") return handle_user_info_url(url);
  SORN_LOG_WARN(kLogTarget, "[Prog] Unknown HTTP filter: {}", filter);
  return std::nullopt;
}

strategy::ParseOutcome ProgStrategy::handle_balance_body(std::string_view url,
                                                         const strategy::PayloadData& payload) const {
  const auto body = body_json(payload);
  if (!body) return std::nullopt;
  const auto* member = balance_member(body->value());
  std::optional<double> balance;
  if (member && member->is_number()) {
    balance = member->to_number<double>();
  } else if (member && member->is_string()) {
    balance = analyzer::balance_from_text(member->get_string());
    if (!balance) return std::nullopt;
  } else {
    SORN_LOG_DEBUG(kLogTarget, "[Prog] Invalid or missing balance value");
    return std::nullopt;
  }

  // Running or not: a server started later greets its clients with it.
  if (options_.ws_broadcast_enabled) {
    auto text = ws::make_signal_text(ws::balance_message(*balance));
    broadcast_server_->set_balance(text);
    broadcast_server_->broadcast(std::move(text));
  }

  boost::json::object details(2);
  details.emplace("filter", "balance");
  details.emplace("balance", *balance);
  return strategy::StrategyParseResult::http(kId, url, body->length(), std::move(details));
}

strategy::ParseOutcome ProgStrategy::handle_table_name_body(std::string_view url,
                                                            const strategy::PayloadData& payload) const {
  const auto body = body_json(payload);
  if (!body) return std::nullopt;
  SORN_LOG_DEBUG(kLogTarget, "[Prog] Table name data received: {}", sorn::json::to_text(body->value()));

  std::size_t kept_count = 0;
  boost::json::value kept = nullptr;
  const auto* game = member_at(body->value(), "game");
  if (game && game->is_object()) {
    static const re2::RE2 kTableName(analyzer::kTableIdPattern);
    auto tables = analyzer::filter_object_by_key(game->get_object(), &kTableName);
    kept_count = tables.size();
    SORN_LOG_DEBUG(kLogTarget, "[Prog] Table name filtered: {} -> {} items", game->get_object().size(), kept_count);
    const auto size = tables_.replace(tables);
    SORN_LOG_INFO(kLogTarget, "[Prog] Table registry initialized with {} tables", size);
    kept = std::move(tables);
  }
  broadcast_table_list();

  boost::json::array records;
  for (const auto& table : tables_.snapshot()) records.emplace_back(table.to_json());
  boost::json::object details(4);
  details.emplace("filter", "table_name");
  details.emplace("table_count", kept_count);
  details.emplace("game", std::move(kept));
  details.emplace("tables", std::move(records));
  return strategy::StrategyParseResult::http(kId, url, body->length(), std::move(details));
}

// Only the URL counts. Each id is kept from the first URL that carries it;
// the session id never reaches a log line.
strategy::ParseOutcome ProgStrategy::handle_user_info_url(std::string_view url) const {
  bool stored = false;
  if (!user_id_->has_value()) {
    if (auto value = url_query_value(url, "userId"); value && user_id_->set_once(*value)) {
      SORN_LOG_INFO(kLogTarget, "[Prog] Extracted userId from HTTP URL: {}", *value);
      stored = true;
    }
  }
  if (!jsessionid_->has_value()) {
    if (auto value = url_query_value(url, "JSESSIONID"); value && jsessionid_->set_once(std::move(*value))) {
      SORN_LOG_INFO(kLogTarget, "[Prog] Extracted JSESSIONID from HTTP URL: ***");
      stored = true;
    }
  }
  if (!stored) return std::nullopt;
  boost::json::object details(1);
  details.emplace("filter", "user_info");
  return strategy::StrategyParseResult::http(kId, url, 0, std::move(details));
}

}  // namespace sorn_lib::prog
