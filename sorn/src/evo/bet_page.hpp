#pragma once
// What the bet handler needs of the browser, behind a small interface so
// the handler can be driven without one: the open page sockets and a way to
// evaluate scripts in them. CdpBetPage is the real one, over the strategy's
// WsInstanceManager and `cdp_manager` slot (either may be missing).
#include "sorn/src/analyzer/strategy/shared_handles.hpp"
#include "sorn/src/analyzer/websocket/instance_manager.hpp"
#include "sorn/src/cdp/client_error.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sorn_lib::evo {

class PageEvaluator {
 public:
  virtual ~PageEvaluator() = default;
  // Runtime.evaluate by value in the target (in `context_id` when given):
  // the reply's `result` member, or the DevTools client error.
  virtual boost::asio::awaitable<cdp::CdpResult<boost::json::value>> evaluate(
      std::string target_id, std::string script, std::optional<std::int64_t> context_id) = 0;
};

class BetPage {
 public:
  virtual ~BetPage() = default;
  // Copies of the open page sockets; empty when none is known.
  virtual boost::asio::awaitable<std::vector<analyzer::websocket::WsInstance>> active_sockets() = 0;
  // An evaluator on the browser connected now; nullptr when there is none.
  // Holds no lock once returned, so closing the browser is never held up.
  virtual boost::asio::awaitable<std::unique_ptr<PageEvaluator>> connected_evaluator() = 0;
};

// Readers of the send script's answer (the reply's `result`): the object the
// script returned, whether it is `success` true, and its error text
// ("unknown" when it has none).
const boost::json::value* script_value(const boost::json::value& reply);
bool verdict(const boost::json::value* value);
std::string page_error(const boost::json::value* value);

class CdpBetPage final : public BetPage {
 public:
  CdpBetPage(analyzer::strategy::CdpSlot cdp_manager, analyzer::strategy::InstanceManagerHandle instances);

  boost::asio::awaitable<std::vector<analyzer::websocket::WsInstance>> active_sockets() override;
  boost::asio::awaitable<std::unique_ptr<PageEvaluator>> connected_evaluator() override;

 private:
  analyzer::strategy::CdpSlot cdp_manager_;
  analyzer::strategy::InstanceManagerHandle instances_;
};

}  // namespace sorn_lib::evo
