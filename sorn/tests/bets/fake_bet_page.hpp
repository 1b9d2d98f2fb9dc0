#pragma once
// A stand-in for the browser behind the bet handler: a list of open page
// sockets, a connected flag and scripted evaluation outcomes. It records
// every evaluation with the request id and message read back out of the
// send script's literals, so tests see exactly what the page would send.
#include "sorn/src/evo/bet_page.hpp"

#include <boost/json/parse.hpp>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace bets_test {

struct Evaluation {
  std::string target_id;
  std::optional<std::int64_t> context_id;
  std::string request_id;  // as the page reads the literal
  std::string message;     // as the page reads the literal
};

// The script's single-quoted literal that follows `marker`, unescaped.
inline std::string literal_after(const std::string& script, std::string_view marker) {
  auto at = script.find(marker);
  if (at == std::string::npos) return "<no literal>";
  std::string out;
  for (at += marker.size(); at < script.size() && script[at] != '\''; ++at) {
    if (script[at] != '\\') {
      out.push_back(script[at]);
      continue;
    }
    const char next = script[++at];
    out.push_back(next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next);
  }
  return out;
}

inline boost::json::value page_answer(std::string_view value_json) {
  return boost::json::parse(R"({"result":{"type":"object","value":)" + std::string(value_json) + "}}");
}
inline boost::json::value accepted() { return page_answer(R"({"success":true,"requestId":"r1","patternName":"default"})"); }
inline boost::json::value refused(std::string_view error) {
  return page_answer(R"({"success":false,"error":")" + std::string(error) + R"("})");
}

// An open page socket; one made later connected later, as the registry
// numbers them.
inline sorn_lib::analyzer::websocket::WsInstance open_socket(std::string request_id, std::string target_id,
                                                             std::string filter,
                                                             std::optional<std::int64_t> context_id = std::nullopt) {
  auto socket = sorn_lib::analyzer::websocket::new_ws_instance(std::move(request_id), std::move(target_id),
                                                               "wss://games.test/game/multiwidget/", std::move(filter));
  socket.status = sorn_lib::analyzer::websocket::WsStatus::Connected;
  socket.context_id = context_id;
  static std::atomic<std::uint64_t> connections{0};
  socket.connected_order = ++connections;
  return socket;
}

class FakeBetPage final : public sorn_lib::evo::BetPage {
 public:
  using Outcome = sorn_lib::cdp::CdpResult<boost::json::value>;

  FakeBetPage() : state_(std::make_shared<State>()) { state_->sockets.push_back(open_socket("r1", "page-1", "multitable")); }

  void set_sockets(std::vector<sorn_lib::analyzer::websocket::WsInstance> sockets) {
    std::lock_guard lock(state_->mutex);
    state_->sockets = std::move(sockets);
  }
  void set_connected(bool connected) {
    std::lock_guard lock(state_->mutex);
    state_->connected = connected;
  }
  // Outcomes of the next evaluations in order; afterwards every one is accepted.
  void script(std::vector<Outcome> outcomes) {
    std::lock_guard lock(state_->mutex);
    state_->outcomes.assign(outcomes.begin(), outcomes.end());
  }
  std::vector<Evaluation> take_evaluations() {
    std::lock_guard lock(state_->mutex);
    return std::exchange(state_->evaluations, {});
  }

  boost::asio::awaitable<std::vector<sorn_lib::analyzer::websocket::WsInstance>> active_sockets() override {
    std::lock_guard lock(state_->mutex);
    co_return state_->sockets;
  }
  boost::asio::awaitable<std::unique_ptr<sorn_lib::evo::PageEvaluator>> connected_evaluator() override {
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->connected) co_return nullptr;
    }
    co_return std::make_unique<Evaluator>(state_);
  }

 private:
  struct State {
    std::mutex mutex;
    std::vector<sorn_lib::analyzer::websocket::WsInstance> sockets;
    bool connected = true;
    std::deque<Outcome> outcomes;
    std::vector<Evaluation> evaluations;
  };

  class Evaluator final : public sorn_lib::evo::PageEvaluator {
   public:
    explicit Evaluator(std::shared_ptr<State> state) : state_(std::move(state)) {}
    boost::asio::awaitable<Outcome> evaluate(std::string target_id, std::string script,
                                             std::optional<std::int64_t> context_id) override {
      std::lock_guard lock(state_->mutex);
      state_->evaluations.push_back(Evaluation{target_id, context_id, literal_after(script, "const requestId = '"),
                                               literal_after(script, "const message = '")});
      if (state_->outcomes.empty()) co_return Outcome(accepted());
      Outcome next = std::move(state_->outcomes.front());
      state_->outcomes.pop_front();
      co_return next;
    }

   private:
    std::shared_ptr<State> state_;
  };

  std::shared_ptr<State> state_;
};

}  // namespace bets_test
