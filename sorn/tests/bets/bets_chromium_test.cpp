// End to end with the real Chromium (suite RealChrome, run alone): the
// program's own launch, capture and evo strategy against the fake game site.
// A signal client's bets reach the site through the page's socket; the
// registry commands see and use it.
#include "fixtures/fake_game_site.hpp"
#include "fixtures/headless_chromium.hpp"
#include "fixtures/log_capture.hpp"
#include "fixtures/ws_test_client.hpp"
#include "sorn/src/app/app_state.hpp"
#include "sorn/src/presentation/commands/launch_command.hpp"
#include "sorn/src/presentation/commands/connection_commands.hpp"
#include "sorn/src/presentation/commands/option_commands.hpp"
#include "sorn/src/presentation/commands/strategy_commands.hpp"
#include "sorn/src/presentation/commands/ws_registry_commands.hpp"

#include "common/async/runtime.hpp"
#include "common/json/reader.hpp"
#include "common/json/writer.hpp"
#include "common/shell/recording_event_sink.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

namespace bets_test {
namespace {

using namespace std::chrono_literals;
namespace commands = sorn_lib::presentation::commands;
namespace json = boost::json;

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
  for (auto waited = 0ms; waited < limit; waited += 50ms) {
    if (done()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return done();
}

std::string bet_result(broadcast_test::TestClient& client) {
  while (auto text = client.read_text(40s))
    if (text->find(R"("stype":"bet_result")") != std::string::npos) return *text;
  return "no bet_result";
}

class RealChrome : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/chromium")) << "Chromium is not installed";
    temp = std::filesystem::temp_directory_path() / ("sorn-bets-" + std::to_string(::getpid()));
    std::filesystem::create_directories(temp / "data");
    ::setenv("XDG_DATA_HOME", (temp / "data").c_str(), 1);
    ::setenv("CHROME_PATH", sorn_test::HeadlessChromium::wrapper().c_str(), 1);
  }
  void TearDown() override {
    if (state) runtime.block_on(commands::close_chrome(state));
    client.reset();
    runtime.stop();
    std::filesystem::remove_all(temp);
  }

  json::value reply(boost::asio::awaitable<sorn::shell::Reply> task, std::string* error = nullptr) {
    auto result = runtime.block_on(std::move(task));
    if (!result.ok()) {
      if (error) *error = result.error();
      return json::value(nullptr);
    }
    return *result;
  }

  // Evaluates in the page and returns the value, as the tests' own probe.
  json::value in_page(const std::string& target_id, const std::string& script) {
    auto manager = [&] {
      auto slot = runtime.block_on(state->cdp_manager->read());
      return **slot;
    }();
    auto answer = runtime.block_on(manager.cdp_evaluate(target_id, script));
    if (!answer.ok()) return json::value(answer.error().display());
    const auto* value = answer->at("result").as_object().if_contains("value");
    return value ? *value : json::value(nullptr);
  }

  std::optional<sorn_lib::analyzer::websocket::WsInstance> game_socket() {
    for (auto& socket : runtime.block_on(state->ws_handler->instance_manager()->get_active_ws_instances()))
      if (socket.filter == "multitable") return socket;
    return std::nullopt;
  }

  // The frames the site received after the first `from`.
  std::vector<std::string> received_after(std::size_t from, std::size_t count) {
    std::vector<std::string> frames;
    eventually([&] { return site.received().size() >= from + count; });
    const auto all = site.received();
    for (std::size_t i = from; i < all.size(); ++i) frames.push_back(all[i]);
    return frames;
  }

  std::filesystem::path temp;
  sorn::async::Runtime runtime{3};
  sorn_test::FakeGameSite site;
  std::shared_ptr<sorn_lib::app::AppState> state;
  std::unique_ptr<broadcast_test::TestClient> client;
};

TEST_F(RealChrome, BetsAndRegistryCommandsGoThroughThePagesOwnSocket) {
  sorn_test::LogCapture logs("info");
  state = sorn_lib::app::app_state_new(runtime.executor());
  auto events = std::make_shared<sorn::shell::RecordingEventSink>();

  // Before any launch: no page, no connection.
  EXPECT_EQ(boost::json::serialize(reply(commands::get_ws_connection_count(state))), "0");
  EXPECT_EQ(boost::json::serialize(reply(commands::get_all_ws_registry(state))), R"({"count":0,"entries":[]})");
  std::string error;
  reply(commands::get_ws_registry(state, "page"), &error);
  EXPECT_EQ(error, "CDP에 연결되어 있지 않습니다.");
  reply(commands::send_ws_message(state, "page", "r1", "x"), &error);
  EXPECT_EQ(error, "CDP에 연결되어 있지 않습니다.");

  ASSERT_TRUE(runtime.block_on(commands::set_parse_strategy(state, "evo")).ok());
  const auto port = broadcast_test::free_port();
  ASSERT_TRUE(runtime
                  .block_on(commands::set_strategy_options(
                      state, sorn::json::parse_value(R"({"ws_broadcast_port":)" + std::to_string(port) +
                                                     R"(,"ws_broadcast_enabled":true})")
                                 ->as_object()))
                  .ok());
  client = broadcast_test::TestClient::connect_when_listening(port);
  ASSERT_TRUE(client);

  auto launched = runtime.block_on(commands::launch_and_connect(events, state, site.lobby_url()));
  ASSERT_TRUE(launched.ok()) << launched.error();
  ASSERT_TRUE(eventually([&] { return game_socket().has_value(); }, 40s)) << "the lobby's game socket was not captured";
  const auto socket = *game_socket();
  ASSERT_TRUE(eventually([&] { return in_page(socket.target_id, "!!(window.__wsRegistry && window.__wsRegistry['" +
                                                                     socket.request_id + "'])") == json::value(true); }))
      << "the socket was not bound in the page registry";
  EXPECT_EQ(boost::json::serialize(reply(commands::get_ws_connection_count(state))), "1");

  {
    SCOPED_TRACE("a bet: the page sends the bet request, the chips and the chip log");
    const std::size_t before = site.received().size();
    ASSERT_TRUE(client->send_text(R"({"ctype":"bet","data":{"tableId":"T1","gameId":"G1","gameNo":"7",)"
                                  R"("balance":50000,"player":1000}})"));
    EXPECT_EQ(bet_result(*client), R"({"game_id":"G1","stype":"bet_result","success":true,"table_id":"T1"})");
    const auto frames = received_after(before, 3);
    ASSERT_EQ(frames.size(), 3u);
    const auto logged = logs.messages("sorn_lib::analyzer::strategy::evo");
    const auto sent_as_logged = [&](std::string_view prefix, const std::string& frame) {
      return std::find(logged.begin(), logged.end(), std::string(prefix) + frame) != logged.end();
    };
    EXPECT_TRUE(sent_as_logged("[Evo] Bet msg1: ", frames[0])) << frames[0];
    EXPECT_TRUE(sent_as_logged("[Evo] Bet msg1b (setChips): ", frames[1])) << frames[1];
    EXPECT_TRUE(sent_as_logged("[Evo] Bet msg2: ", frames[2])) << frames[2];
    EXPECT_EQ(json::serialize(json::parse(frames[0]).at("args").at("action")),
              R"({"chips":{"Player":1000},"name":"Chips"})");
    EXPECT_EQ(json::serialize(json::parse(frames[1]).at("args").at("chips")), R"({"Player":1000})");
    EXPECT_EQ(json::parse(frames[2]).at("log").at("value").at("gameTime"), json::value("7"));
  }
  {
    SCOPED_TRACE("an undo");
    const std::size_t before = site.received().size();
    ASSERT_TRUE(client->send_text(
        R"({"ctype":"bet","data":{"tableId":"T1","gameId":"G1","action":"undo","undoBetType":"player","undoAmount":400}})"));
    EXPECT_EQ(bet_result(*client), R"({"game_id":"G1","stype":"bet_result","success":true,"table_id":"T1"})");
    const auto frames = received_after(before, 3);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(json::serialize(json::parse(frames[0]).at("args").at("action")), R"({"name":"Undo"})");
    EXPECT_EQ(json::parse(frames[1]).at("type"), json::value("baccarat.undo"));
    EXPECT_EQ(json::serialize(json::parse(frames[2]).at("log").at("value").at("bets")), R"({"Player":600})");
  }
  {
    SCOPED_TRACE("registry commands list the bound socket");
    const auto registry = reply(commands::get_ws_registry(state, socket.target_id));
    ASSERT_TRUE(registry.is_object()) << registry;
    bool found = false;
    for (const auto& entry : registry.at("entries").as_array()) {
      if (entry.at("requestId") != json::value(socket.request_id)) continue;
      found = true;
      EXPECT_EQ(entry.at("readyState"), json::value(1));
      EXPECT_EQ(entry.at("readyStateText"), json::value("OPEN"));
      EXPECT_NE(entry.at("url").as_string().find("/game/multiwidget/"), std::string::npos);
    }
    EXPECT_TRUE(found) << registry;
    const auto all = reply(commands::get_all_ws_registry(state));
    EXPECT_NE(json::serialize(all).find(R"("targetId":")" + socket.target_id + R"(","requestId":")" +
                                        socket.request_id + "\""),
              std::string::npos)
        << all;
  }
  {
    SCOPED_TRACE("send_ws_message delivers quotes, backslashes, CR, LF and TAB byte for byte");
    const std::size_t before = site.received().size();
    const std::string message = "{\"a\":'b'}\\ \\n \r\n\t end '\\'";
    const auto sent = reply(commands::send_ws_message(state, socket.target_id, socket.request_id, message));
    EXPECT_EQ(sent.at("success"), json::value(true)) << sent;
    EXPECT_FALSE(sent.as_object().contains("error"));
    const auto frames = received_after(before, 1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], message);
  }
  {
    SCOPED_TRACE("send_ws_message: unknown socket and a send that throws are replies");
    EXPECT_EQ(boost::json::serialize(reply(commands::send_ws_message(state, socket.target_id, "no-such-id", "x"))),
              R"({"success":false,"error":"NOT_FOUND"})");
    in_page(socket.target_id,
            "window.__wsRegistry['throws'] = {ws: {readyState: 1, send: function () { throw new Error('boom'); }},"
            " url: 'ws://x', patternName: 'p'}; true");
    EXPECT_EQ(boost::json::serialize(reply(commands::send_ws_message(state, socket.target_id, "throws", "x"))),
              R"({"success":false,"error":"SEND_FAILED"})");
  }
  const std::string bet = R"({"ctype":"bet","data":{"tableId":"T1","gameId":"G1","player":100}})";
  {
    SCOPED_TRACE("a bet whose socket the page registry does not hold");
    ASSERT_EQ(in_page(socket.target_id, "window.__saved = window.__wsRegistry['" + socket.request_id +
                                            "']; delete window.__wsRegistry['" + socket.request_id + "']; true"),
              json::value(true));
    ASSERT_TRUE(client->send_text(bet));
    EXPECT_EQ(bet_result(*client),
              R"({"error":"NOT_FOUND","game_id":"G1","stype":"bet_result","success":false,"table_id":"T1"})");
  }
  {
    SCOPED_TRACE("a bet whose registered socket is closing");
    ASSERT_EQ(in_page(socket.target_id, "var s = new window.__OriginalWebSocket('ws://' + location.host + '/elsewhere');"
                                        " s.close(); window.__wsRegistry['" + socket.request_id +
                                            "'] = {ws: s, url: s.url, patternName: 'default'}; true"),
              json::value(true));
    ASSERT_TRUE(client->send_text(bet));
    EXPECT_EQ(bet_result(*client),
              R"({"error":"NOT_OPEN","game_id":"G1","stype":"bet_result","success":false,"table_id":"T1"})");
    in_page(socket.target_id, "window.__wsRegistry['" + socket.request_id + "'] = window.__saved; true");
  }
  {
    SCOPED_TRACE("the page closes its socket");
    in_page(socket.target_id, "window.__mainSocket.close(); true");
    ASSERT_TRUE(eventually([&] {
      const auto registry = reply(commands::get_ws_registry(state, socket.target_id));
      return json::serialize(registry).find(R"("readyStateText":"CLOSED")") != std::string::npos;
    }));
    EXPECT_EQ(boost::json::serialize(
                  reply(commands::send_ws_message(state, socket.target_id, socket.request_id, "late"))),
              R"({"success":false,"error":"NOT_OPEN"})");
    ASSERT_TRUE(eventually([&] { return !game_socket().has_value(); })) << "the capture kept the socket open";
    ASSERT_TRUE(client->send_text(bet));
    EXPECT_EQ(bet_result(*client), R"({"error":"no active multitable WS instance","game_id":"G1","stype":"bet_result",)"
                                   R"("success":false,"table_id":"T1"})");
  }
}

}  // namespace
}  // namespace bets_test
