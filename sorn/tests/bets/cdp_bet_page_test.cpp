// The bet handler over the real DevTools client and a fake endpoint: an
// evaluation that gets no reply ends as "Request timeout", and the browser
// slot stays free for writers (closing Chrome) while the page is awaited.
#include "fixtures/fake_devtools.hpp"
#include "sorn/src/cdp/cdp_slot.hpp"
#include "sorn/src/evo/bet_handler.hpp"

#include "common/async/runtime.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

namespace bets_test {
namespace {

using namespace std::chrono_literals;
namespace json = boost::json;

TEST(CdpBetPage, AwaitsThePageWithoutHoldingTheBrowserSlot) {
  sorn::async::Runtime runtime(2);
  sorn_test::FakeDevTools devtools;
  devtools.reply_result("Target.attachToTarget", json::object{{"sessionId", "S1"}});
  devtools.stay_silent("Runtime.evaluate");

  sorn_lib::cdp::ConnectionOptions options;
  options.reply_timeout = 5s;
  sorn_lib::cdp::CdpManager manager(runtime.executor(), devtools.port(), options);
  ASSERT_TRUE(runtime.block_on(manager.connect()).ok());
  ASSERT_TRUE(runtime.block_on(manager.cdp_attach_to_target("page-1")).ok());
  auto slot = sorn_lib::cdp::make_cdp_manager_slot(runtime.executor());
  runtime.block_on(slot->write())->emplace(manager);

  auto instances = std::make_shared<sorn_lib::analyzer::websocket::WsInstanceManager>(runtime.executor());
  runtime.block_on(instances->register_ws_instance("r1", "page-1", "wss://games.test/game/multiwidget/", "multitable"));
  runtime.block_on(instances->mark_ws_connected("r1"));

  auto handler = std::make_shared<sorn_lib::evo::BetHandler>(std::make_shared<sorn_lib::evo::CdpBetPage>(slot, instances));
  auto answer = boost::asio::co_spawn(
      runtime.executor(),
      [handler]() -> boost::asio::awaitable<std::string> {
        co_return co_await handler->handle(json::parse(R"({"tableId":"T1","gameId":"G1","player":1000})"));
      },
      boost::asio::use_future);

  const auto evaluations = [&] {
    std::size_t count = 0;
    for (const auto& method : devtools.methods()) count += method == "Runtime.evaluate";
    return count;
  };
  for (int i = 0; i < 500 && evaluations() == 0; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(evaluations(), 1u);
  {
    // A writer gets the slot while msg1 still waits for its reply.
    auto writer = runtime.block_on(slot->write());
    EXPECT_NE(answer.wait_for(0s), std::future_status::ready);
  }
  EXPECT_EQ(answer.get(),
            R"({"error":"Request timeout","game_id":"G1","stype":"bet_result","success":false,"table_id":"T1"})");
  EXPECT_EQ(evaluations(), 1u);  // nothing after the failed bet request
  EXPECT_EQ(handler->chips().find({"T1", "G1"}), nullptr);
  runtime.block_on(manager.disconnect());
  runtime.stop();
}

}  // namespace
}  // namespace bets_test
