// The board's commands through the shell's router: dispatcher texts, the
// URL and settings commands, and the game and follow sockets against
// loopback servers.
#include "board/command_harness.hpp"
#include "fixtures/loopback_ws_server.hpp"
#include "board/scoped_env.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

using board_test::arg;
using board_test::CommandHarness;
using board_test::LoopbackWsServer;

// Binds a loopback acceptor to a port the system picks and returns that port. The acceptor is
// destroyed on return, so nothing listens there when the test connects.
std::uint16_t closed_port() {
  boost::asio::io_context ioc;
  boost::asio::ip::tcp::acceptor acceptor(ioc, {boost::asio::ip::make_address("127.0.0.1"), 0});
  return acceptor.local_endpoint().port();
}

// An event payload is a JSON string holding the frame or notice text.
std::string payload_text(const std::string& payload) {
  // Throws if the payload is not a JSON string.
  return std::string(boost::json::parse(payload).as_string());
}

// Collects every payload of `event` emitted so far, decoded to its text, in emit order.
std::vector<std::string> event_texts(CommandHarness& board, std::string_view event) {
  std::vector<std::string> texts;
  for (const auto& payload : board.events->payloads(event)) texts.push_back(payload_text(payload));
  return texts;
}

// Members are built in declaration order, so the temporary folder exists before the harness gets
// its settings path; the harness is also destroyed first. NO_PROXY keeps loopback URLs away from
// any proxy set in the environment.
class BoardCommands : public ::testing::Test {
 protected:
  board_test::TempDir dir;
  board_test::ScopedEnv no_proxy{"NO_PROXY", "127.0.0.1,localhost"};
  CommandHarness board{dir.path() / "settings.json"};
};

TEST_F(BoardCommands, DispatcherTexts) {
  // Command names match exactly: case, a trailing space, a prefix and the empty name all give the
  // same not-found text.
  for (std::string name : {"WS_CONNECT", "ws_connect ", "ws_conn", ""}) {
    auto reply = board.call(name);
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error(), "Command " + name + " not found");
  }
  EXPECT_EQ(board.text("ws_send"),
            "ERR:invalid args `message` for command `ws_send`: command ws_send missing required key message");
  EXPECT_EQ(board.text("follow_ws_send", R"({"message":5})"),
            "ERR:invalid args `message` for command `follow_ws_send`: invalid type: integer `5`, expected a string");
  // Only the prefix is checked for a null url; the rest of the message is not pinned.
  EXPECT_EQ(board.text("ws_set_url", R"({"url":null})").rfind("ERR:invalid args `url` for command `ws_set_url`: ", 0),
            0u);
  // Task commands check their arguments in their task.
  EXPECT_EQ(board.text("http_get", arg("url", "http://127.0.0.1:1/")),
            "ERR:invalid args `headers` for command `http_get`: command http_get missing required key headers");
  EXPECT_EQ(board.text("fetch_patterns", R"({"url":"https://x/","pass":"p"})"),
            "ERR:invalid args `user` for command `fetch_patterns`: command fetch_patterns missing required key user");
  // Members no command asks for are ignored.
  EXPECT_EQ(board.text("ws_get_url", R"({"unused":1})"), "ws://localhost:9001");
  auto sample = board.call("is_sample_mode");
  ASSERT_TRUE(sample.ok());
  EXPECT_EQ(*sample, boost::json::value(false));
}

TEST_F(BoardCommands, UrlCommands) {
  // The URL is stored verbatim. The reply JSON escapes the quote and backslash, while ws_get_url
  // returns the raw text.
  EXPECT_EQ(board.text("ws_set_url", arg("url", "ws://host/\"q\"\\")),
            R"({"status":"ok","url":"ws://host/\"q\"\\"})");
  EXPECT_EQ(board.text("ws_get_url"), "ws://host/\"q\"\\");
  // set accepts an empty URL; the failure only shows at connect, as a URL parse error.
  EXPECT_EQ(board.text("ws_set_url", arg("url", "")), R"({"status":"ok","url":""})");
  EXPECT_EQ(board.text("ws_get_url"), "");
  EXPECT_EQ(board.text("ws_connect"), "ERR:WS connect error: URL parse error: relative URL without a base");

  // The error quotes the URL with a trailing '/', and the game link is left not running.
  std::string refused = "ws://localhost:" + std::to_string(closed_port());
  board.text("ws_set_url", arg("url", refused));
  EXPECT_EQ(board.text("ws_connect"),
            "ERR:WS connect error: WS connect error: URL error: Unable to connect to " + refused + "/");
  EXPECT_FALSE(board.state->game.running());
}

TEST_F(BoardCommands, SettingsCommands) {
  const std::string defaults =
      R"({"ws_port":9001,"show_top_rooms":true,"show_bottom_rooms":true,"show_tie_pair_rooms":true,)"
      R"("show_pattern_pick_rooms":true,"enable_pick_alarm":true})";
  // Reading settings before any save gives defaults and does not write the file.
  EXPECT_EQ(board.text("get_settings"), defaults);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "settings.json"));

  const std::string saved =
      R"({"enable_pick_alarm":false,"ws_port":9100,"show_top_rooms":true,"show_bottom_rooms":false,)"
      R"("show_tie_pair_rooms":true,"show_pattern_pick_rooms":true})";
  // A save resets the URL from the new port, replacing the URL set just before.
  board.text("ws_set_url", arg("url", "ws://elsewhere/"));
  EXPECT_EQ(board.text("save_settings", arg("settingsJson", saved)), R"({"status":"ok"})");
  EXPECT_EQ(board.text("ws_get_url"), "ws://localhost:9100");
  const std::string ordered =
      R"({"ws_port":9100,"show_top_rooms":true,"show_bottom_rooms":false,"show_tie_pair_rooms":true,)"
      R"("show_pattern_pick_rooms":true,"enable_pick_alarm":false})";
  // get_settings writes keys in declared order, whatever order the saved text used.
  EXPECT_EQ(board.text("get_settings"), ordered);
  // A restart loads what was saved.
  CommandHarness restarted(dir.path() / "settings.json");
  EXPECT_EQ(restarted.text("get_settings"), ordered);
  EXPECT_EQ(restarted.text("ws_get_url"), "ws://localhost:9100");

  // A rejected text changes neither the saved settings nor the URL.
  auto rejected = board.text("save_settings", arg("settingsJson", R"({"ws_port":70000})"));
  EXPECT_EQ(rejected.rfind("ERR:Parse error: ", 0), 0u) << rejected;
  EXPECT_EQ(board.text("ws_get_url"), "ws://localhost:9100");
}

// The settings path is a directory, so the save's write fails. The asserts show the URL already
// following port 0 while get_settings still reports the default port.
TEST_F(BoardCommands, FailedSettingsWriteKeepsTheRecordButNotTheUrl) {
  board_test::TempDir other;
  std::filesystem::create_directory(other.path() / "settings.json");
  CommandHarness blocked(other.path() / "settings.json");
  const std::string port_0 =
      R"({"ws_port":0,"show_top_rooms":true,"show_bottom_rooms":true,"show_tie_pair_rooms":true,)"
      R"("show_pattern_pick_rooms":true,"enable_pick_alarm":true})";
  EXPECT_EQ(blocked.text("save_settings", arg("settingsJson", port_0)),
            "ERR:" + std::make_error_code(std::errc::is_a_directory).message());
  EXPECT_EQ(blocked.text("ws_get_url"), "ws://localhost:0");
  EXPECT_NE(blocked.text("get_settings").find("\"ws_port\":9001"), std::string::npos);
}

TEST_F(BoardCommands, GameSocketForwardsFramesAndReportsTheServerClose) {
  LoopbackWsServer server;
  EXPECT_EQ(board.text("ws_send", arg("message", "x")), "ERR:WebSocket not connected");
  board.text("ws_set_url", arg("url", server.url()));
  EXPECT_EQ(board.text("ws_connect"), R"({"status":"connected"})");
  // A second connect while connected reports already_connected and opens no new session, as
  // sessions() == 1 shows.
  EXPECT_EQ(board.text("ws_connect"), R"({"status":"already_connected"})");
  ASSERT_TRUE(server.wait_sessions(1));
  EXPECT_EQ(server.sessions(), 1u);

  EXPECT_EQ(board.text("ws_send", arg("message", R"({"type":"bet","amount":1000})")), R"({"status":"sent"})");
  ASSERT_TRUE(server.wait_received(1));
  EXPECT_EQ(server.received()[0], R"({"type":"bet","amount":1000})");

  // Four frames go out but only three events are awaited. The binary frame is dropped, non-JSON
  // text is forwarded as it is, and a long text with a trailing multi-byte character arrives
  // whole.
  server.send_text(R"({"stype":"table_list","tables":[]})");
  server.send_binary("binary is not forwarded");
  server.send_text("not json at all");
  server.send_text(std::string(150, 'x') + "\xEA\xB0\x80");
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(board.events->wait_for("tauri-on-message", std::chrono::seconds(5)));
  EXPECT_EQ(event_texts(board, "tauri-on-message"),
            (std::vector<std::string>{R"({"stype":"table_list","tables":[]})", "not json at all",
                                      std::string(150, 'x') + "\xEA\xB0\x80"}));

  // A server-side close produces the ws_disconnected notice. The reader then stops, which is
  // polled for up to 50 × 10 ms.
  server.close_newest();
  ASSERT_TRUE(board.events->wait_for("tauri-on-message", std::chrono::seconds(5)));
  EXPECT_EQ(event_texts(board, "tauri-on-message").back(), R"({"stype":"ws_disconnected"})");
  for (int i = 0; i < 50 && board.state->game.running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(board.state->game.running());

  // The dead connection stays in the slot until the next connect.
  EXPECT_EQ(board.text("ws_send", arg("message", "late")).rfind("ERR:WS send error: ", 0), 0u);
  EXPECT_EQ(board.text("ws_connect"), R"({"status":"connected"})");
  ASSERT_TRUE(server.wait_sessions(2));
  EXPECT_EQ(board.text("ws_send", arg("message", "again")), R"({"status":"sent"})");
  ASSERT_TRUE(server.wait_received(2));

  // A client disconnect closes the socket. Disconnecting again still answers disconnected.
  EXPECT_EQ(board.text("ws_disconnect"), R"({"status":"disconnected"})");
  EXPECT_TRUE(server.wait_client_close());
  EXPECT_EQ(board.text("ws_send", arg("message", "x")), "ERR:WebSocket not connected");
  EXPECT_EQ(board.text("ws_disconnect"), R"({"status":"disconnected"})");
  // The closed notice came once; a disconnect sends none.
  auto texts = event_texts(board, "tauri-on-message");
  EXPECT_EQ(std::count(texts.begin(), texts.end(), R"({"stype":"ws_disconnected"})"), 1);
}

TEST_F(BoardCommands, ReadFailureSendsAnErrorNoticeAndQuickReconnectKeepsOneReader) {
  LoopbackWsServer server;
  board.text("ws_set_url", arg("url", server.url()));
  ASSERT_EQ(board.text("ws_connect"), R"({"status":"connected"})");
  ASSERT_TRUE(server.wait_sessions(1));
  // An abrupt drop, unlike a close, gives a ws_error notice carrying a non-empty message.
  server.drop_newest();
  auto notice = board.events->wait_for("tauri-on-message", std::chrono::seconds(5));
  ASSERT_TRUE(notice);
  auto parsed = boost::json::parse(payload_text(*notice)).as_object();
  EXPECT_EQ(parsed.at("stype"), "ws_error");
  EXPECT_FALSE(parsed.at("message").as_string().empty());

  // Disconnect and connect at once: the earlier reader is gone before the new
  // connection is served, so each frame arrives exactly once.
  board.text("ws_disconnect");
  ASSERT_EQ(board.text("ws_connect"), R"({"status":"connected"})");
  ASSERT_TRUE(server.wait_sessions(2));
  // Counting earlier events lets the check look only at frames of the new connection.
  std::size_t before = board.events->payloads("tauri-on-message").size();
  for (int i = 0; i < 5; ++i) server.send_text("frame " + std::to_string(i));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(board.events->wait_for("tauri-on-message", std::chrono::seconds(5)));
  // No sixth event within 300 ms, which rules out a second reader forwarding copies.
  EXPECT_FALSE(board.events->wait_for("tauri-on-message", std::chrono::milliseconds(300)));
  auto texts = event_texts(board, "tauri-on-message");
  EXPECT_EQ(std::vector<std::string>(texts.begin() + static_cast<long>(before), texts.end()),
            (std::vector<std::string>{"frame 0", "frame 1", "frame 2", "frame 3", "frame 4"}));
}

TEST_F(BoardCommands, AReaderThatCannotStartLeavesTheSocketClosed) {
  LoopbackWsServer server;
  board.text("ws_set_url", arg("url", server.url()));
  auto& link = board.state->game;
  // Wraps the link's reader starter. The first call throws the same system_error std::thread
  // throws under a thread limit, and later calls go to the saved original; the mutable counter
  // tracks the calls.
  link.start_reader = [start = link.start_reader, starts = 0](std::function<void()> body) mutable {
    // As std::thread fails under a thread limit; only the first start.
    if (starts++ == 0) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return start(std::move(body));
  };
  // The reply carries the system message, the opened socket is closed (the server sees the client
  // close), and the slot is left empty.
  EXPECT_EQ(board.text("ws_connect"),
            "ERR:WS connect error: " + std::make_error_code(std::errc::resource_unavailable_try_again).message());
  EXPECT_FALSE(link.running());
  EXPECT_TRUE(server.wait_client_close());
  EXPECT_EQ(board.text("ws_send", arg("message", "x")), "ERR:WebSocket not connected");

  // This second connect uses the real starter, and its single reader forwards the frame once.
  ASSERT_EQ(board.text("ws_connect"), R"({"status":"connected"})");
  ASSERT_TRUE(server.wait_sessions(2));
  server.send_text("after the failed start");
  ASSERT_TRUE(board.events->wait_for("tauri-on-message", std::chrono::seconds(5)));
  EXPECT_EQ(event_texts(board, "tauri-on-message"), std::vector<std::string>{"after the failed start"});
}

// What the page sees, in the order it sees it: replies and events.
class PageView : public sorn::shell::EventSink, public std::enable_shared_from_this<PageView> {
 public:
  // Each event is recorded as "event text", with the payload decoded from its JSON string.
  void emit(std::string_view event, std::string payload_json) override {
    add(std::string(event) + " " + payload_text(payload_json));
  }
  // The responder holds a shared_ptr to the view, so a late reply never outlives it; the view must
  // therefore be owned by a shared_ptr. String replies are recorded raw, other values serialized,
  // and errors as "name ERR:text".
  sorn::shell::CommandRouter::Responder reply_to(std::string name) {
    return [self = shared_from_this(), name = std::move(name)](sorn::shell::Reply reply) {
      if (!reply.ok()) self->add(name + " ERR:" + reply.error());
      else if (reply->is_string()) self->add(name + " " + std::string(reply->get_string()));
      else self->add(name + " " + boost::json::serialize(*reply));
    };
  }
  // Returns false if `count` entries have not arrived within 30 seconds.
  bool wait_entries(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return entries_.size() >= count; });
  }
  std::vector<std::string> entries() {
    std::lock_guard lock(mutex_);
    return entries_;
  }

 private:
  // Appending and notifying under one lock keeps waiters from missing an entry.
  void add(std::string entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
    changed_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> entries_;
};

// The listening socket never accepts or answers, so the kernel completes the TCP connect and the
// WebSocket upgrade then waits with no reply. The one-minute connect limit keeps ws_connect
// pending until the acceptor is reset.
TEST_F(BoardCommands, InlineCommandsAreAnsweredWhileAConnectWaits) {
  // Takes the connection (the kernel completes it) and never answers the upgrade.
  boost::asio::io_context ioc;
  auto silent = std::make_unique<boost::asio::ip::tcp::acceptor>(
      ioc, boost::asio::ip::tcp::endpoint{boost::asio::ip::make_address("127.0.0.1"), 0});
  std::string url = "ws://127.0.0.1:" + std::to_string(silent->local_endpoint().port()) + "/";
  board.text("ws_set_url", arg("url", url));
  board.state->game.connect_limit = std::chrono::minutes(1);  // the test ends the wait itself

  auto view = std::make_shared<PageView>();
  board.router.invoke("ws_connect", {}, view->reply_to("ws_connect"));
  board.router.invoke("ws_get_url", {}, view->reply_to("ws_get_url"));
  board.router.invoke("is_sample_mode", {}, view->reply_to("is_sample_mode"));
  // This is checked at once with no wait: both inline commands are answered while ws_connect is
  // still pending.
  EXPECT_EQ(view->entries(), (std::vector<std::string>{"ws_get_url " + url, "is_sample_mode false"}));

  // Closing the listener resets the queued connection, so the third entry is ws_connect's error
  // and the link is left not running.
  silent.reset();  // the waiting connection is reset
  ASSERT_TRUE(view->wait_entries(3));
  EXPECT_EQ(view->entries()[2].rfind("ws_connect ERR:WS connect error: ", 0), 0u) << view->entries()[2];
  EXPECT_FALSE(board.state->game.running());
}

TEST_F(BoardCommands, ConnectIsAnsweredBeforeTheFirstFrameAndCallsKeepTheirOrder) {
  LoopbackWsServer::Options options;
  options.greeting = R"({"stype":"table_list","tables":[]})";
  LoopbackWsServer server(options);
  auto view = std::make_shared<PageView>();
  {
    // The view becomes the window's event sink, taking the window mutex, so replies and events
    // land in one list in the order the page would see them.
    std::lock_guard lock(board.state->window->mutex);
    board.state->window->sink = view;
  }
  board.text("ws_set_url", arg("url", server.url()));
  board.router.invoke("ws_connect", {}, view->reply_to("ws_connect"));
  ASSERT_TRUE(view->wait_entries(2));
  // The connect reply comes before the server's greeting frame.
  EXPECT_EQ(view->entries(), (std::vector<std::string>{R"(ws_connect {"status":"connected"})",
                                                       R"(tauri-on-message {"stype":"table_list","tables":[]})"}));

  // Made one after another without waiting: answered, and done, in that order.
  board.router.invoke("ws_send", boost::json::parse(arg("message", "first")).as_object(), view->reply_to("ws_send"));
  board.router.invoke("ws_send", boost::json::parse(arg("message", "second")).as_object(), view->reply_to("ws_send"));
  board.router.invoke("ws_disconnect", {}, view->reply_to("ws_disconnect"));
  board.router.invoke("ws_connect", {}, view->reply_to("ws_connect"));
  ASSERT_TRUE(view->wait_entries(7));
  EXPECT_EQ(view->entries(), (std::vector<std::string>{R"(ws_connect {"status":"connected"})",
                                                       R"(tauri-on-message {"stype":"table_list","tables":[]})",
                                                       R"(ws_send {"status":"sent"})", R"(ws_send {"status":"sent"})",
                                                       R"(ws_disconnect {"status":"disconnected"})",
                                                       R"(ws_connect {"status":"connected"})",
                                                       R"(tauri-on-message {"stype":"table_list","tables":[]})"}));
  // Both sends reached the server in order, over two sessions in all.
  ASSERT_TRUE(server.wait_received(2));
  EXPECT_EQ(server.received(), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(server.sessions(), 2u);
}

TEST(FollowSocket, NeedsTheRelaySetting) {
  board_test::TempDir dir;
  CommandHarness board(dir.path() / "settings.json");
  // With no relay host given, the error names SORN_RUVU_RELAY_HOST. send reports "not connected",
  // and disconnect still answers disconnected.
  auto refused = board.text("follow_ws_connect");
  EXPECT_EQ(refused.rfind("ERR:Follow WS connect error: ", 0), 0u) << refused;
  EXPECT_NE(refused.find("SORN_RUVU_RELAY_HOST"), std::string::npos);
  EXPECT_EQ(board.text("follow_ws_send", arg("message", "x")), "ERR:Follow WebSocket not connected");
  EXPECT_EQ(board.text("follow_ws_disconnect"), R"({"status":"disconnected"})");
}

TEST(FollowSocket, ConnectsToTheRelayOverVerifiedTls) {
  board_test::TempDir dir;
  auto cert = board_test::make_test_certificate(dir.path());
  // SSL_CERT_FILE points certificate checks at the test certificate. The harness's second argument
  // is the relay's host:port.
  board_test::ScopedEnv trust("SSL_CERT_FILE", cert.cert_file.c_str());
  LoopbackWsServer::Options options;
  options.tls = &cert;
  LoopbackWsServer relay(options);
  CommandHarness board(dir.path() / "settings.json", "localhost:" + std::to_string(relay.port()));

  EXPECT_EQ(board.text("follow_ws_connect"), R"({"status":"connected"})");
  EXPECT_EQ(board.text("follow_ws_connect"), R"({"status":"already_connected"})");
  ASSERT_TRUE(relay.wait_sessions(1));
  // The follow socket asks the relay for this path.
  EXPECT_EQ(relay.request_targets().at(0), "/ws/quorl");
  EXPECT_EQ(board.text("follow_ws_send", arg("message", R"({"htype":"join"})")), R"({"status":"sent"})");
  ASSERT_TRUE(relay.wait_received(1));
  relay.send_text(R"({"htype":"follow_bet"})");
  auto frame = board.events->wait_for("tauri-on-follow-message", std::chrono::seconds(5));
  ASSERT_TRUE(frame);
  EXPECT_EQ(payload_text(*frame), R"({"htype":"follow_bet"})");
  relay.close_newest();
  auto closed = board.events->wait_for("tauri-on-follow-message", std::chrono::seconds(5));
  ASSERT_TRUE(closed);
  EXPECT_EQ(payload_text(*closed), R"({"htype":"follow_disconnected"})");
  // Follow frames and the follow close notice use their own event; nothing appears on the game
  // event.
  EXPECT_TRUE(board.events->payloads("tauri-on-message").empty());

  // A relay whose certificate does not name the configured host is refused.
  CommandHarness by_address(dir.path() / "settings.json", "127.0.0.1:" + std::to_string(relay.port()));
  // Refused during the TLS step, before any WebSocket exchange.
  auto mismatch = by_address.text("follow_ws_connect");
  EXPECT_EQ(mismatch.rfind("ERR:Follow WS connect error: TLS connect error: ", 0), 0u) << mismatch;
}

TEST(FrameExcerpt, CutsAtAWholeCharacterWithinOneHundredBytes) {
  using sorn_ruvu_lib::net::frame_excerpt;
  // Exactly 100 bytes are returned whole.
  std::string short_text(100, 'a');
  EXPECT_EQ(frame_excerpt(short_text), short_text);
  // 98 + 3 bytes is 101, past the 100-byte mark, so the whole character is dropped. At 97 + 3 the
  // total is exactly 100, so the character is kept.
  std::string split = std::string(98, 'a') + "\xEA\xB0\x80" + "tail";  // 3-byte character over the mark
  EXPECT_EQ(frame_excerpt(split), std::string(98, 'a'));
  std::string exact = std::string(97, 'a') + "\xEA\xB0\x80" + "tail";
  EXPECT_EQ(frame_excerpt(exact), std::string(97, 'a') + "\xEA\xB0\x80");
}

}  // namespace
