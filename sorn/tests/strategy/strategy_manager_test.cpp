/*
 * Checks the strategy factory and StrategyManager. A factory that builds RecordingStrategy
 * instances sharing one journal lets the test read back the order in which the manager passes held
 * handles to a new strategy and stops the old one. run drives one coroutine to completion on a
 * private io_context and fails if it did not finish. One case uses the real evo strategy to
 * confirm that the handles reach a built strategy too. The last cases check ParseStrategy's
 * default analyze_ws and parse_ws_sent behaviour.
 */
#include "sorn/src/analyzer/strategy/strategy_manager.hpp"
#include "sorn/src/analyzer/strategy/strategy_factory.hpp"
#include "sorn/src/analyzer/strategy/user_profile.hpp"
#include "sorn/src/cdp/cdp_slot.hpp"
#include "sorn/src/evo/evo_strategy.hpp"

#include "strategy/recording_strategy.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

namespace {

using namespace sorn_lib::analyzer::strategy;
using sorn_test::RecordingStrategy;
using sorn_test::StrategyJournal;

void run(boost::asio::awaitable<void> task) {
  boost::asio::io_context io;
  bool done = false;
  boost::asio::co_spawn(io, [&]() -> boost::asio::awaitable<void> {
    co_await std::move(task);
    done = true;
  }, boost::asio::detached);
  // io.run returns once no work is left, so done stays false if the task suspended on something
  // that never resumed.
  io.run();
  ASSERT_TRUE(done);
}

// Handles need no live objects here: the manager only passes them on, so a
// non-null handle that shares ownership of an int will do.
template <class T>
std::shared_ptr<T> dummy() {
  auto owner = std::make_shared<int>(0);
  return std::shared_ptr<T>(owner, reinterpret_cast<T*>(owner.get()));
}

TEST(StrategyManager, UnknownIdsBuildProg) {
  // Only exact lowercase ids are recognised. Case changes, hyphens, a trailing space and the empty
  // id all fall back to prog.
  for (std::string id : {"EVO", "", "type-b", "prog ", "Prog"}) EXPECT_EQ(create_strategy(id)->id(), "prog") << id;
  for (std::string id : {"prog", "evo", "type_b", "type_c"}) EXPECT_EQ(create_strategy(id)->id(), id);
}

TEST(StrategyManager, HandsHeldHandlesInOrderAndStopsTheReplacedStrategy) {
  auto journal = std::make_shared<StrategyJournal>();
  // The manager builds every strategy through this factory, so each journal entry carries the id
  // the manager asked for.
  StrategyManager manager([journal](std::string_view id) {
    return std::make_unique<RecordingStrategy>(std::string(id), journal);
  });
  // The manager already holds a prog before any selection.
  EXPECT_EQ(manager.strategy().id(), "prog");

  // As AppState builds it: no application handle yet.
  manager.set_ws_result_store(dummy<sorn_lib::analyzer::websocket::WsResultStore>());
  manager.set_ws_instance_manager(dummy<sorn_lib::analyzer::websocket::WsInstanceManager>());
  manager.set_cdp_manager(dummy<CdpSlot::element_type>());
  manager.set_user_info(dummy<UserProfileSlot::element_type>());
  // The new strategy receives every held handle before the old one is stopped. No app_handle event
  // occurs while the manager holds none.
  run(manager.set_strategy("evo"));
  EXPECT_EQ(journal->events,
            (std::vector<std::string>{"prog:result_store", "prog:instance_manager", "prog:cdp_manager",
                                      "prog:user_info", "evo:result_store", "evo:instance_manager",
                                      "evo:cdp_manager", "evo:user_info", "prog:stop"}));
  EXPECT_EQ(manager.strategy().id(), "evo");

  // After setup the application handle goes to the active strategy and to
  // every later one, in its place in the order.
  journal->events.clear();
  // Setting the application handle passes it at once to the active strategy.
  manager.set_app_handle(dummy<sorn::shell::EventSink>());
  run(manager.set_strategy("type_c"));
  EXPECT_EQ(journal->events,
            (std::vector<std::string>{"evo:app_handle", "type_c:result_store", "type_c:app_handle",
                                      "type_c:instance_manager", "type_c:cdp_manager", "type_c:user_info",
                                      "evo:stop"}));
}

TEST(StrategyManager, RealEvoReceivesTheHandlesTheManagerHolds) {
  StrategyManager manager;
  auto store = dummy<sorn_lib::analyzer::websocket::WsResultStore>();
  manager.set_ws_result_store(store);
  run(manager.set_strategy("evo"));
  // dynamic_cast to a reference throws if the active strategy is not an EvoStrategy.
  auto& evo = dynamic_cast<sorn_lib::evo::EvoStrategy&>(manager.strategy());
  EXPECT_EQ(evo.ws_result_store(), store);
  // Handles the manager was never given stay empty in the strategy.
  EXPECT_FALSE(evo.app_handle());
  EXPECT_FALSE(evo.cdp_manager());
}

TEST(ParseStrategy, AnalyzeWsBuildsThePayloadFromTheText) {
  auto journal = std::make_shared<StrategyJournal>();
  RecordingStrategy strategy("rec", journal);
  struct Case {
    std::string text;
    std::string kind;
  } cases[] = {
      {"  {\"a\": 1}  ", "json"}, {"{\"a\":1} x", "text"}, {"plain words", "text"}, {"[1,2]", "json"}, {"", "text"},
  };
  for (const auto& c : cases) {
    journal->events.clear();
    EXPECT_TRUE(strategy.analyze_ws("wss://h/ws", c.text));
    EXPECT_EQ(journal->events, std::vector<std::string>{"rec:parse_ws socket " + c.kind}) << c.text;
  }
  journal->events.clear();
  // A URL outside the ws filter and an HTTP call both return false without reaching parse_ws.
  EXPECT_FALSE(strategy.analyze_ws("wss://h/other", "{}"));
  EXPECT_FALSE(strategy.analyze_http("wss://h/ws", "{}"));
  EXPECT_TRUE(journal->events.empty());
}

TEST(ParseStrategy, FramesThePageSendsAreIgnoredByDefault) {
  const auto payload = PayloadData::from_text(R"({"type":"x"})");
  // Each of these strategies returns no result for a frame the page sent.
  for (std::string id : {"prog", "type_b", "type_c"})
    EXPECT_FALSE(create_strategy(id)->parse_ws_sent("multitable", "wss://h/game", payload)) << id;
}

}  // namespace
