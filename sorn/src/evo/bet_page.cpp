/*
 * Connects the bet handler's page interface to the browser. CdpBetPage reads the open sockets from
 * the instance manager. For evaluation, it copies the connected manager out of the CDP slot under
 * a short read and wraps it in CdpPageEvaluator, whose evaluate forwards to evaluate_in_target.
 * The three free readers pick apart a script reply: script_value finds result.value, verdict tests
 * its success flag and page_error takes its error text.
 */
#include "sorn/src/evo/bet_page.hpp"

#include "sorn/src/cdp/cdp_slot.hpp"

namespace sorn_lib::evo {
namespace {

// Works on a copy of the manager: copies share the connection, and a
// connection taken away meanwhile answers "Connection closed".
class CdpPageEvaluator final : public PageEvaluator {
 public:
  explicit CdpPageEvaluator(cdp::CdpManager manager) : manager_(std::move(manager)) {}

  boost::asio::awaitable<cdp::CdpResult<boost::json::value>> evaluate(
      std::string target_id, std::string script, std::optional<std::int64_t> context_id) override {
    co_return co_await manager_.evaluate_in_target(std::move(target_id), std::move(script), context_id);
  }

 private:
  cdp::CdpManager manager_;
};

}  // namespace

CdpBetPage::CdpBetPage(analyzer::strategy::CdpSlot cdp_manager, analyzer::strategy::InstanceManagerHandle instances)
    : cdp_manager_(std::move(cdp_manager)), instances_(std::move(instances)) {}

boost::asio::awaitable<std::vector<analyzer::websocket::WsInstance>> CdpBetPage::active_sockets() {
  // With no instance manager injected, the answer is an empty list, the same as when no socket is
  // open.
  if (!instances_) co_return std::vector<analyzer::websocket::WsInstance>{};
  co_return co_await instances_->get_active_ws_instances();
}

boost::asio::awaitable<std::unique_ptr<PageEvaluator>> CdpBetPage::connected_evaluator() {
  if (!cdp_manager_) co_return nullptr;
  std::optional<cdp::CdpManager> manager;
  {
    // The slot is read in its own scope, so its guard is dropped at the closing brace and only the
    // copied manager leaves the block.
    auto slot = co_await cdp_manager_->read();
    if (slot->has_value()) manager = **slot;
  }
  if (!manager) co_return nullptr;
  co_return std::make_unique<CdpPageEvaluator>(std::move(*manager));
}

const boost::json::value* script_value(const boost::json::value& reply) {
  // A reply that is not an object, or has no object `result`, gives nullptr; for example
  // {"result":{"value":{"success":true}}} yields {"success":true}.
  const auto* result = reply.is_object() ? reply.as_object().if_contains("result") : nullptr;
  if (result == nullptr || !result->is_object()) return nullptr;
  return result->as_object().if_contains("value");
}

bool verdict(const boost::json::value* value) {
  if (value == nullptr || !value->is_object()) return false;
  const auto* success = value->as_object().if_contains("success");
  // Only the JSON boolean true passes; a string "true" or the number 1 counts as false.
  return success != nullptr && success->is_bool() && success->get_bool();
}

std::string page_error(const boost::json::value* value) {
  if (value != nullptr && value->is_object())
    if (const auto* error = value->as_object().if_contains("error"); error && error->is_string())
      return std::string(error->get_string());
  // Reached when the value is null or not an object, or when its error is missing or not a string.
  return "unknown";
}

}  // namespace sorn_lib::evo
