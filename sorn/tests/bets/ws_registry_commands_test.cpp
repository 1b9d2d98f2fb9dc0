// The registry commands over the real DevTools client and a fake endpoint:
// which contexts they evaluate in, in what order, and how answers merge.
#include "fixtures/fake_devtools.hpp"
#include "fixtures/log_capture.hpp"
#include "sorn/src/app/app_state.hpp"
#include "sorn/src/presentation/commands/ws_registry_commands.hpp"

#include "common/async/runtime.hpp"
#include "common/json/writer.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

namespace bets_test {
namespace {

namespace commands = sorn_lib::presentation::commands;
namespace json = boost::json;

constexpr std::string_view kCommands = "sorn_lib::presentation::commands";

std::string status(std::string_view url, int ready_state, std::string_view text) {
  return R"({"url":")" + std::string(url) + R"(","patternName":"multitable","readyState":)" +
         std::to_string(ready_state) + R"(,"readyStateText":")" + std::string(text) + R"(","bufferedAmount":0})";
}

// A real CdpManager talks to the fake endpoint and is attached to page-1 and page-2. The app
// state's target manager knows both pages with their sessions, and page-1's three execution
// contexts. The commands find the session and the contexts there, and the manager in the state's
// slot.
class RegistryCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each attach answers the session "S-" + targetId, so page-1 gets S-page-1. The same session
    // is given to the target manager below, so evaluations for a target carry it.
    devtools.on("Target.attachToTarget", [](const json::object& request) {
      const auto target = std::string(request.at("params").at("targetId").as_string());
      return std::vector<std::string>{sorn_test::FakeDevTools::result_frame(
          sorn_test::FakeDevTools::id_of(request), json::object{{"sessionId", "S-" + target}})};
    });
    // Each session and context holds its own registry; context 9 is gone.
    devtools.on("Runtime.evaluate", [this](const json::object& request) {
      // The reply must carry the request's id, or the client's wait for that reply is not
      // answered.
      const auto id = sorn_test::FakeDevTools::id_of(request);
      const auto& params = request.at("params").as_object();
      const std::string session(request.at("sessionId").as_string());
      const auto* context = params.if_contains("contextId");
      // Context 9 fails like a frame that is gone, with -32000 "Cannot find context". The commands
      // must skip it and go on.
      if (context && context->as_int64() == 9)
        return std::vector<std::string>{sorn_test::FakeDevTools::error_frame(id, -32000, "Cannot find context")};
      std::string sockets = "{}";
      // A send script is answered with send_answer before any registry branch, so a send to any
      // session gets it. Tests change send_answer between calls.
      if (params.at("expression").as_string().starts_with("(function() {\n    const requestId"))
        return std::vector<std::string>{sorn_test::FakeDevTools::result_frame(id, json::parse(send_answer))};
      // page-1's default context holds r1 OPEN. Its frame context 7 holds r2 CONNECTING and
      // another r1, CLOSED, which the merge must drop. page-2 holds r1 OPEN and r3 CLOSING. Any
      // other session gets an empty registry.
      if (session == "S-page-1" && !context)
        sockets = R"({"r1":)" + status("ws://main", 1, "OPEN") + "}";
      else if (session == "S-page-1")
        sockets = R"({"r2":)" + status("ws://frame2", 0, "CONNECTING") + R"(,"r1":)" + status("ws://frame1", 3, "CLOSED") + "}";
      else if (session == "S-page-2")
        sockets = R"({"r1":)" + status("ws://other", 1, "OPEN") + R"(,"r3":)" + status("ws://three", 2, "CLOSING") + "}";
      // The count of 0 in this answer differs from the counts the tests expect, so the commands'
      // count is taken from the merged entries and not from this field.
      return std::vector<std::string>{sorn_test::FakeDevTools::result_frame(
          id, json::parse(R"({"result":{"type":"object","value":{"count":0,"debug":{},"sockets":)" + sockets + "}}}"))};
    });

    // Built with the default options, connected and attached here, then moved into the state's
    // slot at the end of SetUp.
    sorn_lib::cdp::CdpManager manager(runtime.executor(), devtools.port());
    ASSERT_TRUE(runtime.block_on(manager.connect()).ok());
    for (const char* target : {"page-1", "page-2"}) {
      ASSERT_TRUE(runtime.block_on(manager.cdp_attach_to_target(target)).ok());
      sorn_lib::cdp::TargetInfo info;
      info.target_id = target;
      info.type = "page";
      info.url = std::string("http://127.0.0.1/") + target;
      info.attached = true;
      // The target is marked attached with type page, and its session is set just below; the
      // registry commands look the session up through the target manager.
      runtime.block_on(state->target_manager->upsert_target(info));
      runtime.block_on(state->target_manager->set_target_session(target, std::string("S-") + target));
    }
    // page-1's main-frame context is reached without an id; 7 and 9 are its frames'.
    runtime.block_on(state->target_manager->add_execution_context("page-1", {1, "page-1", "", true}));
    runtime.block_on(state->target_manager->add_execution_context("page-1", {7, "frame-A", "", true}));
    // Context 9 is registered even though the endpoint fails on it, so the commands still send it
    // an evaluation, which the test checks.
    runtime.block_on(state->target_manager->add_execution_context("page-1", {9, "frame-B", "", true}));
    // The manager is placed into the slot under the slot's write lock; the commands read it from
    // this slot.
    runtime.block_on(state->cdp_manager->write())->emplace(std::move(manager));
  }
  void TearDown() override {
    // The manager is moved out of the slot under the write lock, and that lock is gone before
    // disconnect is awaited. If SetUp stopped before the emplace, the slot is empty and nothing is
    // disconnected.
    auto manager = std::move(*runtime.block_on(state->cdp_manager->write()));
    if (manager) runtime.block_on(manager->disconnect());
    runtime.stop();
  }

  std::string text_of(boost::asio::awaitable<sorn::shell::Reply> task) {
    auto reply = runtime.block_on(std::move(task));
    // Serializing in insertion order fixes the key order of the expected strings. A failed reply
    // becomes "error: " followed by its message, so both outcomes compare as text.
    return reply.ok() ? sorn::json::to_text_in_order(*reply) : "error: " + reply.error();
  }

  // The contexts of the Runtime.evaluate requests, "None" for the default one.
  std::vector<std::string> evaluated_contexts() {
    std::vector<std::string> out;
    // The requests are read in the order they were sent, and send scripts are included, so a test
    // sees the whole sequence of contexts.
    for (const auto& request : devtools.requests()) {
      if (request.at("method") != "Runtime.evaluate") continue;
      const auto& params = request.at("params").as_object();
      out.push_back(std::string(request.at("sessionId").as_string()) + " " +
                    (params.contains("contextId") ? std::to_string(params.at("contextId").as_int64()) : "None"));
    }
    return out;
  }

  // The runtime comes first among the members, because state is built from runtime.executor() when
  // the fixture is constructed.
  sorn::async::Runtime runtime{2};
  sorn_test::FakeDevTools devtools;
  std::shared_ptr<sorn_lib::app::AppState> state = sorn_lib::app::app_state_new(runtime.executor());
  // The default send answer: success, with the pattern multitable, which the command returns as
  // "pattern".
  std::string send_answer = R"({"result":{"type":"object","value":{"success":true,"requestId":"r2","patternName":"multitable"}}})";
};

TEST_F(RegistryCommands, OneTargetDefaultContextFirstThenItsFramesFirstSightingWins) {
  sorn_test::LogCapture logs("info");
  EXPECT_EQ(text_of(commands::get_ws_registry(state, "page-1")),
            R"({"count":2,"entries":[)"
            R"({"requestId":"r1","patternName":"multitable","url":"ws://main","readyState":1,"readyStateText":"OPEN","bufferedAmount":0},)"
            R"({"requestId":"r2","patternName":"multitable","url":"ws://frame2","readyState":0,"readyStateText":"CONNECTING","bufferedAmount":0}]})");
  EXPECT_EQ(evaluated_contexts(), (std::vector<std::string>{"S-page-1 None", "S-page-1 7", "S-page-1 9"}));
  EXPECT_EQ(logs.count("[Command] get_ws_registry returning 2 entries"), 1u);

  // A target without a session costs its one evaluation and answers nothing.
  EXPECT_EQ(text_of(commands::get_ws_registry(state, "page-x")), R"({"count":0,"entries":[]})");
  // page-x is unknown to the target manager, so it has no session. The one evaluation, in its
  // default context, fails, is logged with the context shown as None, and the answer is empty.
  EXPECT_EQ(logs.count("[Command] get_ws_registry: context None evaluate error: Send failed: No session for target: page-x"),
            1u);
}

TEST_F(RegistryCommands, AllPagesTagTheirEntriesAndKeepTheFirstTargetsSighting) {
  const std::string all = text_of(commands::get_all_ws_registry(state));
  // The targets come in no particular order: whichever was asked first keeps r1.
  const bool page1_first = evaluated_contexts().front() == "S-page-1 None";
  const std::string r1 = page1_first
      ? R"({"targetId":"page-1","requestId":"r1","patternName":"multitable","url":"ws://main","readyState":1,"readyStateText":"OPEN","bufferedAmount":0})"
      : R"({"targetId":"page-2","requestId":"r1","patternName":"multitable","url":"ws://other","readyState":1,"readyStateText":"OPEN","bufferedAmount":0})";
  EXPECT_NE(all.find(r1), std::string::npos) << all;
  EXPECT_NE(all.find(R"({"targetId":"page-1","requestId":"r2",)"), std::string::npos) << all;
  EXPECT_NE(all.find(R"({"targetId":"page-2","requestId":"r3",)"), std::string::npos) << all;
  // r1 once, plus r2 and r3, gives a count of 3.
  EXPECT_TRUE(all.starts_with(R"({"count":3,)")) << all;
}

TEST_F(RegistryCommands, SendUsesTheBoundContextAndReadsTheScriptsAnswer) {
  runtime.block_on(state->ws_handler->instance_manager()->register_ws_instance("r2", "page-1", "ws://frame2", "multitable"));
  // Binding r2 to context 7 in the core's instance manager makes the send evaluate in context 7.
  runtime.block_on(state->ws_handler->instance_manager()->set_ws_context_id("r2", 7));
  EXPECT_EQ(text_of(commands::send_ws_message(state, "page-1", "r2", "hi")), R"({"success":true,"pattern":"multitable"})");
  // Not followed by the core: the target's default context.
  send_answer = R"({"result":{"type":"object","value":{"success":false,"error":"NOT_FOUND","requestId":"__exposed_1"}}})";
  // __exposed_1 is not in the instance manager, so the send goes to the default context. The
  // page's failure comes back as success false with its error, and without a pattern.
  EXPECT_EQ(text_of(commands::send_ws_message(state, "page-1", "__exposed_1", "hi")), R"({"success":false,"error":"NOT_FOUND"})");
  EXPECT_EQ(evaluated_contexts(), (std::vector<std::string>{"S-page-1 7", "S-page-1 None"}));

  // An answer with exceptionDetails and no value becomes a command error and not a success-false
  // reply.
  send_answer = R"({"result":{"type":"object","subtype":"error"},"exceptionDetails":{}})";
  EXPECT_EQ(text_of(commands::send_ws_message(state, "page-1", "r2", "hi")), "error: Failed to parse send result");
  // A target without a session fails at the CDP send, and that message reaches the caller.
  EXPECT_EQ(text_of(commands::send_ws_message(state, "page-x", "r2", "hi")),
            "error: Send failed: No session for target: page-x");
}

}  // namespace
}  // namespace bets_test
