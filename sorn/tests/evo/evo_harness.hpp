#pragma once
// An evo strategy on a small runtime, with its signal server on a free
// loopback port and one client connected to it, a recording front end and a
// results store. Frames go in as text; signal texts come out in order.
#include "sorn/src/analyzer/websocket/result_store.hpp"
#include "sorn/src/evo/evo_strategy.hpp"

#include "common/async/runtime.hpp"
#include "common/shell/recording_event_sink.hpp"
#include "fixtures/ws_test_client.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace evo_test {

inline constexpr std::string_view kUrl = "wss://games.test/game/multiwidget/socket";

struct HarnessOptions {
  bool broadcast = true;  // start the signal server and connect a client
  bool handles = true;    // give the strategy an application handle and a results store
};

class EvoHarness {
 public:
  explicit EvoHarness(HarnessOptions options = {});
  ~EvoHarness();

  sorn_lib::evo::EvoStrategy& evo() { return *evo_; }
  sorn::shell::RecordingEventSink& events() { return *events_; }
  sorn_lib::analyzer::websocket::WsResultStore& store() { return *store_; }
  std::uint16_t port() const { return port_; }
  sorn::async::Runtime& runtime() { return runtime_; }

  // A received frame, as the capture hands it over.
  sorn_lib::analyzer::strategy::ParseOutcome feed(std::string_view frame);
  // A frame the page sent.
  sorn_lib::analyzer::strategy::ParseOutcome feed_sent(std::string_view frame);
  // Every signal text sent since the last call, in order (none when the
  // server is off).
  std::vector<std::string> signals();
  // Applies an option map given as JSON text.
  void set_options(std::string_view json);

 private:
  sorn::async::Runtime runtime_{2};
  std::shared_ptr<sorn::shell::RecordingEventSink> events_;
  std::shared_ptr<sorn_lib::analyzer::websocket::WsResultStore> store_;
  std::unique_ptr<sorn_lib::evo::EvoStrategy> evo_;
  std::uint16_t port_ = 0;
  std::unique_ptr<broadcast_test::TestClient> client_;
};

// Compact text of a result's details with every created_at / updated_at
// value replaced by "T" (they are the time of the change).
std::string details_text(const sorn_lib::analyzer::strategy::ParseOutcome& outcome);
// The same blanking for any JSON text.
std::string without_times(std::string_view json);

}  // namespace evo_test
