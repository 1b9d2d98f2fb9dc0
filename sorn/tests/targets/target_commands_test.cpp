// The target, page and click commands over the real DevTools client and a
// fake endpoint: their replies, rejection texts, requests and log lines.
#include "click_page.hpp"
#include "targets_test_support.hpp"

#include "fixtures/log_capture.hpp"
#include "sorn/src/app/app_state.hpp"
#include "sorn/src/presentation/commands/click_element_command.hpp"
#include "sorn/src/presentation/commands/page_commands.hpp"
#include "sorn/src/presentation/commands/target_commands.hpp"

#include <boost/json/parse.hpp>
#include <gmock/gmock.h>

#include <algorithm>
#include <functional>

namespace sorn_lib::presentation::commands {
namespace {

using namespace targets_testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
namespace json = boost::json;
using Fake = sorn_test::FakeDevTools;
using Task = boost::asio::awaitable<sorn::shell::Reply>;

// This is the log target that the command code writes under. Tests filter captured lines by it to
// ignore other modules.
constexpr std::string_view kCommands = "sorn_lib::presentation::commands";

class Commands : public ::testing::Test {
 protected:
  // Disconnecting first matters because `disconnect` itself needs `block_on`, which the runtime
  // can serve only until it is stopped.
  void TearDown() override {
    disconnect();
    runtime.stop();
  }

  // A fake page behind a connected manager with "page-1" attached, and the
  // port stored as launch_chrome would.
  Fake& connect(Fake::Options options = {}, std::chrono::milliseconds reply_timeout = kWait) {
    // `serve_click_page` runs before the `before_connect` hook, so a test's change can override
    // the click page's default replies. Both are in place before the manager attaches `page-1`.
    fake = std::make_unique<Fake>(options);
    serve_click_page(*fake);
    if (before_connect) before_connect(*fake);
    auto manager = attached_manager(runtime, *fake, reply_timeout);
    runtime.block_on(state->cdp_manager->write())->emplace(std::move(manager));
    runtime.block_on(state->cdp_port->write())->emplace(fake->port());
    return *fake;
  }
  // Takes the manager out, leaving the slot empty, and ends its connection.
  void disconnect() {
    // Swapping an empty optional into the slot empties it before the old manager is awaited. When
    // nothing is connected, this does nothing.
    std::optional<cdp::CdpManager> manager;
    runtime.block_on(state->cdp_manager->write())->swap(manager);
    if (manager) runtime.block_on(manager->disconnect());
  }

  // The reply as ordered JSON text, or "error: " and the rejection.
  std::string text_of(Task task) {
    // A successful reply is printed with its keys in insertion order, so the expected strings can
    // spell out member order.
    auto reply = runtime.block_on(std::move(task));
    return reply.ok() ? sorn::json::to_text_in_order(*reply) : "error: " + reply.error();
  }

  // Every attach request is dropped, both the one made on connect and any made by a command. What
  // remains is the list of other methods sent.
  std::vector<std::string> methods_after_attach() {
    std::vector<std::string> out;
    for (const auto& method : fake->methods())
      if (method != "Target.attachToTarget") out.push_back(method);
    return out;
  }

  // The target is written straight into the registry with session `S-<id>`, without any fake
  // browser. This lets registry views be tested with no connection.
  void add_target(const std::string& id, const std::string& type, const std::string& url) {
    cdp::TargetInfo info;
    info.target_id = id;
    info.type = type;
    info.title = "title of " + id;
    info.url = url;
    runtime.block_on(state->target_manager->upsert_target(info));
    runtime.block_on(state->target_manager->set_target_session(id, "S-" + id));
  }

  // `runtime` is declared before `state` because `state` is built on its executor. It is therefore
  // constructed first and destroyed last.
  sorn::async::Runtime runtime{2};
  std::shared_ptr<app::AppState> state = app::app_state_new(runtime.executor());
  std::unique_ptr<Fake> fake;
  // The hook set here is applied to each new fake inside `connect`. It stays set for later
  // connects until it is replaced.
  std::function<void(Fake&)> before_connect;
};

TEST_F(Commands, EveryCommandThatNeedsTheBrowserIsRefusedWithoutOne) {
  // Port 1 gets `get_targets` past its port check, so all seven commands reach the missing-manager
  // check and give the same rejection text.
  runtime.block_on(state->cdp_port->write())->emplace(1);  // get_targets gets past its port check
  const std::vector<std::pair<const char*, std::function<Task()>>> calls{
      {"get_targets", [&] { return get_targets(state, std::chrono::milliseconds(200)); }},
      {"attach_to_target", [&] { return attach_to_target(state, "page-1"); }},
      {"detach_from_target", [&] { return detach_from_target(state, "page-1"); }},
      {"navigate", [&] { return navigate(state, "page-1", "about:blank"); }},
      {"evaluate", [&] { return evaluate(state, "page-1", "1+1"); }},
      {"enable_network", [&] { return enable_network(state, "page-1"); }},
      {"click_element", [&] { return click_element(state, "page-1", "#go"); }},
  };
  for (const auto& [name, call] : calls) EXPECT_EQ(text_of(call()), "error: CDP에 연결되어 있지 않습니다.") << name;
}

// `change` is applied to the fake before connecting. `short_reply` chooses a 500 ms reply timeout
// for rows where the fake stays silent, so those rows end quickly.
struct ClickRow {
  const char* name;
  std::function<void(Fake&)> change;
  std::string reply;
  std::string selector = "#go";
  std::string target = "page-1";
  bool short_reply = false;
};

TEST_F(Commands, ClickElementAnswersOrRejectsForEveryStep) {
  // These helpers build fake changes: a fixed result, a -32000 protocol error, or no answer at all
  // for one method.
  const auto result = [](const char* method, const char* body) {
    return [=](Fake& f) { f.reply_result(method, json::parse(body)); };
  };
  const auto error = [](const char* method) {
    return [=](Fake& f) { f.reply_error(method, -32000, "Could not compute box model."); };
  };
  const auto silent = [](const char* method) { return [=](Fake& f) { f.stay_silent(method); }; };
  const auto none = [](Fake&) {};
  // Each row breaks one step of the click, from finding the document to the mouse release. A
  // protocol error and a timeout on the same step give different rejection texts. Seven box
  // numbers are one short of a full quad, a string node id is treated as no element, and an
  // unknown target fails at the first send.
  const std::vector<ClickRow> rows{
      {"clicked", none, R"({"success":true,"error":null,"selector":"#go","x":60.0,"y":45.0,"nodeId":7})"},
      {"no match", none,
       R"({"success":false,"error":"selector '#nope' 에 해당하는 요소를 찾을 수 없습니다.","selector":"#nope","x":null,"y":null,"nodeId":null})",
       "#nope"},
      {"seven coordinates", result("DOM.getBoxModel", R"({"model":{"content":[1,2,3,4,5,6,7]}})"),
       R"({"success":false,"error":"요소의 좌표 정보가 부족합니다.","selector":"#go","x":null,"y":null,"nodeId":7})"},
      {"no session", none, "error: DOM.getDocument 실패: Send failed: No session for target: page-x", "#go", "page-x"},
      {"document times out", silent("DOM.getDocument"), "error: DOM.getDocument 실패: Request timeout", "#go",
       "page-1", true},
      {"document error", error("DOM.getDocument"), "error: DOM.getDocument 결과가 없습니다."},
      {"no root", result("DOM.getDocument", R"({"root":{}})"), "error: root nodeId를 찾을 수 없습니다."},
      {"query times out", silent("DOM.querySelector"), "error: DOM.querySelector 실패: Request timeout", "#go",
       "page-1", true},
      {"query error", error("DOM.querySelector"), "error: DOM.querySelector 결과가 없습니다."},
      {"text node id", result("DOM.querySelector", R"({"nodeId":"7"})"), "error: 요소를 찾을 수 없습니다."},
      {"box times out", silent("DOM.getBoxModel"), "error: DOM.getBoxModel 실패: Request timeout", "#go", "page-1",
       true},
      {"box error", error("DOM.getBoxModel"), "error: DOM.getBoxModel 결과가 없습니다."},
      {"no content", result("DOM.getBoxModel", R"({"model":{"width":1}})"),
       "error: 요소의 좌표를 가져올 수 없습니다."},
      {"press times out", [](Fake& f) { silence_mouse_event(f, "mousePressed"); },
       "error: mousePressed 실패: Request timeout", "#go", "page-1", true},
      {"release times out", [](Fake& f) { silence_mouse_event(f, "mouseReleased"); },
       "error: mouseReleased 실패: Request timeout", "#go", "page-1", true},
  };
  // Every row gets its own fake and manager and disconnects at the end, so no reply change carries
  // into the next row.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    before_connect = row.change;
    connect({}, row.short_reply ? std::chrono::milliseconds(500) : kWait);
    EXPECT_EQ(text_of(click_element(state, row.target, row.selector)), row.reply);
    // Nothing after a failed step: only a click reaches the release.
    const auto sent = methods_after_attach();
    const auto inputs = std::count(sent.begin(), sent.end(), "Input.dispatchMouseEvent");
    // A rejection that names no mouse step must have sent no mouse event at all. A press timeout
    // must have sent exactly the press and no release.
    if (row.reply.find("mouse") == std::string::npos && row.reply.find(R"("success":true)") == std::string::npos) {
      EXPECT_EQ(inputs, 0);
    }
    if (std::string_view(row.name) == "press times out") {
      EXPECT_EQ(inputs, 1);
    }
    disconnect();
  }
}

TEST_F(Commands, ClickElementLogsItsStepsTwoOfThemAtDebug) {
  connect();
  // Capturing at debug level is what lets the two debug-level step lines show up. Only lines under
  // the command target are kept.
  sorn_test::LogCapture logs("debug");
  EXPECT_THAT(text_of(click_element(state, "page-1", "#go")), HasSubstr(R"("success":true)"));
  std::vector<std::string> lines;
  for (const auto& line : logs.lines())
    if (line.target == kCommands)
      lines.push_back(std::string(line.level == sorn::log::Level::debug ? "debug " : "info ") + line.message);
  EXPECT_THAT(lines, ElementsAre("info [Command] click_element: target=page-1, selector=#go",
                                 "debug [Command] click_element: root nodeId=1",
                                 "debug [Command] click_element: found nodeId=7",
                                 "info [Command] click_element: clicking at (60, 45)",
                                 "info [Command] click_element: successfully clicked '#go'"));
}

// The port is reset after connecting. The command must therefore refuse before any HTTP or CDP
// request, logging only its entry line.
TEST_F(Commands, GetTargetsWithoutAPortMakesNoRequest) {
  connect();
  runtime.block_on(state->cdp_port->write())->reset();
  const auto http_before = fake->http_requests().size();
  sorn_test::LogCapture logs("info");
  EXPECT_EQ(text_of(get_targets(state)), "error: CDP 포트 정보 없음");
  EXPECT_EQ(fake->http_requests().size(), http_before);
  EXPECT_THAT(methods_after_attach(), IsEmpty());
  EXPECT_THAT(logs.messages(kCommands), ElementsAre("[Command] get_targets called"));
}

TEST_F(Commands, GetTargetsLogsTheHttpListThenAnswersTheBrowsersListUnfiltered) {
  // The HTTP list has two entries: one whose URL is longer than 50 characters, and one whose title
  // is a number and that has no type or URL. The browser list has three targets whose optional
  // members differ.
  before_connect = [](Fake& f) {
    f.set_targets(json::parse(R"([{"type":"page","title":"로비","url":"http://127.0.0.1/)"
                              R"(가나다라마바사아자차카타파하가나다라마바사아자차카타파하가나다라마바사아자차카타파하끝"},)"
                              R"({"title":7}])").as_array());
    f.reply_result("Target.getTargets", json::parse(R"({"targetInfos":[
        {"targetId":"F1","type":"iframe","title":"f","url":"https://x/","attached":true,"openerId":"P1"},
        {"targetId":"P1","type":"page","title":"p","url":"https://y/","attached":false,"browserContextId":"B"},
        {"targetId":"W1","type":"service_worker","title":"w","url":"https://z/","attached":false}]})"));
  };
  connect();
  sorn_test::LogCapture logs("info");
  // The answer is the browser's list as given, with the iframe and service worker kept and
  // optional members such as `openerId` passed through in order.
  EXPECT_EQ(text_of(get_targets(state)),
            R"([{"targetId":"F1","type":"iframe","title":"f","url":"https://x/","attached":true,"openerId":"P1"},)"
            R"({"targetId":"P1","type":"page","title":"p","url":"https://y/","attached":false,"browserContextId":"B"},)"
            R"({"targetId":"W1","type":"service_worker","title":"w","url":"https://z/","attached":false}])");
  const auto lines = logs.messages(kCommands);
  // There are seven lines: the call, the HTTP count, one line per HTTP entry, the send, the timing
  // and the CDP count.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "[Command] get_targets called");
  EXPECT_EQ(lines[1], "[Command] /json/list returned 2 targets");
  // 50 characters of the url, not 50 bytes.
  EXPECT_EQ(lines[2], "[Command]   [0] type=page, title=로비, url=http://127.0.0.1/"
                      "가나다라마바사아자차카타파하가나다라마바사아자차카타파하가나다라마");
  // A non-string title and a missing type and URL are each shown as a dash.
  EXPECT_EQ(lines[3], "[Command]   [1] type=-, title=-, url=-");
  EXPECT_EQ(lines[4], "[Command] get_targets: sending Target.getTargets to CDP...");
  // The elapsed time changes from run to run, so only its form is checked.
  EXPECT_THAT(lines[5], ::testing::MatchesRegex(R"(\[Command\] get_targets: CDP responded in [0-9]+ms)"));
  EXPECT_EQ(lines[6], "[Command] get_targets: found 3 targets (via CDP)");
  // The last HTTP request is the list request, sent to the stored port on the loopback address.
  const auto http = fake->http_requests().back();
  EXPECT_EQ(http.target, "/json/list");
  EXPECT_EQ(http.host, "127.0.0.1:" + std::to_string(fake->port()));
}

TEST_F(Commands, LoggedTargetUrlsHideTheSessionId) {
  before_connect = [](Fake& f) {
    f.set_targets(json::parse(R"([{"type":"page","title":"t","url":"https://g/a;jsessionid=secret1?t=1"},)"
                              R"({"type":"page","title":"u","url":"https://g/0123456789012345678901234?JSESSIONID=secret2"}])")
                      .as_array());
  };
  connect();
  add_target("P1", "page", "https://g/c?JSESSIONID=secret3&x=1");
  sorn_test::LogCapture logs("info");
  runtime.block_on(get_targets(state));
  runtime.block_on(get_all_attached_targets(state));
  // The lower-case parameter name is masked too, and the mask stops at the `?` that begins the
  // next parameter.
  EXPECT_EQ(logs.count("[Command]   [0] type=page, title=t, url=https://g/a;jsessionid=***?t=1"), 1u);
  // The 50 characters end inside the id.
  EXPECT_EQ(logs.count("[Command]   [1] type=page, title=u, url=https://g/0123456789012345678901234?JSESSIONID=***"), 1u);
  // A URL from the registry is masked the same way when `get_all_attached_targets` logs it, up to
  // the `&` that follows the id.
  EXPECT_EQ(logs.count("[Command] get_all_attached_targets: found target type=page, id=P1, "
                       "url=https://g/c?JSESSIONID=***&x=1"),
            1u);
  // The second URL's first 50 characters are 47 up to and including `=` plus three characters of
  // the id. Even that partial id must not appear in any line.
  EXPECT_THAT(logs.lines_with("secret"), IsEmpty());
}

// An HTML body breaks the HTTP list, and a silent browser list runs into the 500 ms reply timeout.
TEST_F(Commands, AFailedHttpListIsOnlyLoggedAndAFailedBrowserListRejects) {
  before_connect = [](Fake& f) {
    f.set_list_body("<html>not json</html>");
    f.stay_silent("Target.getTargets");
  };
  connect({}, std::chrono::milliseconds(500));
  sorn_test::LogCapture logs("info");
  // The HTTP failure only adds a warning. The rejection comes from the browser list.
  EXPECT_EQ(text_of(get_targets(state)), "error: Request timeout");
  const auto warned = logs.lines_with("[Command] /json/list failed: ");
  ASSERT_EQ(warned.size(), 1u);
  EXPECT_THAT(warned[0], ::testing::StartsWith(
                             "[Command] /json/list failed: JSON serialization error: JSON parse failed: expected value"));
  EXPECT_EQ(logs.count("[Command] get_targets: error - Request timeout"), 1u);
  // The timing line is written even when the browser request timed out.
  EXPECT_EQ(logs.lines_with("CDP responded in").size(), 1u);
  for (const auto& line : logs.lines()) {
    if (line.message.starts_with("[Command] /json/list failed")) {
      EXPECT_EQ(line.level, sorn::log::Level::warn);
    }
    if (line.message.starts_with("[Command] get_targets: error")) {
      EXPECT_EQ(line.level, sorn::log::Level::error);
    }
  }
}

// The HTTP list never answers here. The 300 ms bound passed to `get_targets` ends it, and the
// browser list is still returned.
TEST_F(Commands, ASilentHttpListEndsAtItsBoundAndTheBrowsersListStillAnswers) {
  Fake::Options options;
  options.silent_list = true;
  before_connect = [](Fake& f) {
    f.reply_result("Target.getTargets", json::parse(R"({"targetInfos":[{"targetId":"P1","type":"page",)"
                                                    R"("title":"p","url":"u","attached":true}]})"));
  };
  connect(options);
  sorn_test::LogCapture logs("info");
  EXPECT_EQ(text_of(get_targets(state, std::chrono::milliseconds(300))),
            R"([{"targetId":"P1","type":"page","title":"p","url":"u","attached":true}])");
  const auto warned = logs.lines_with("[Command] /json/list failed: WebSocket connection failed: HTTP request failed: ");
  EXPECT_EQ(warned.size(), 1u);
}

// A second attach of the same target returns the stored session without sending a request, which
// is why only two attach requests are counted. Detaching a target that was never attached answers
// null and sends nothing.
TEST_F(Commands, AttachOnceDetachWhatIsAttachedAndNothingElse) {
  connect();
  EXPECT_EQ(text_of(attach_to_target(state, "page-2")), R"("S-page-2")");
  EXPECT_EQ(text_of(attach_to_target(state, "page-2")), R"("S-page-2")");
  EXPECT_EQ(text_of(detach_from_target(state, "never-attached")), "null");
  EXPECT_THAT(methods_after_attach(), IsEmpty());
  const auto methods = fake->methods();
  EXPECT_EQ(std::count(methods.begin(), methods.end(), "Target.attachToTarget"), 2);  // page-1, page-2

  // Even when the browser rejects the detach, the command answers null and drops the session. The
  // later `evaluate` then finds no session.
  fake->reply_error("Target.detachFromTarget", -32602, "No session with given id");
  EXPECT_EQ(text_of(detach_from_target(state, "page-2")), "null");
  const auto detach = fake->requests().back();
  EXPECT_EQ(detach.at("method"), "Target.detachFromTarget");
  EXPECT_EQ(sorn::json::to_text_in_order(detach.at("params")), R"({"sessionId":"S-page-2"})");
  EXPECT_EQ(text_of(evaluate(state, "page-2", "1")), "error: Send failed: No session for target: page-2");
}

TEST_F(Commands, PageCommandsSendOneRequestAndPassTheAnswerThrough) {
  before_connect = [](Fake& f) {
    // The handler answers `1+1` with a number, `broken` with a protocol error frame, and any other
    // expression with an exception result.
    f.on("Runtime.evaluate", [](const json::object& request) {
      const auto& expression = request.at("params").at("expression");
      const char* result = expression == "1+1" ? R"({"result":{"type":"number","value":2,"description":"2"}})"
                                               : R"({"result":{"type":"object","subtype":"error"},"exceptionDetails":{"text":"Uncaught"}})";
      if (expression == "broken") return std::vector<std::string>{Fake::error_frame(Fake::id_of(request), -32000, "x")};
      return std::vector<std::string>{Fake::result_frame(Fake::id_of(request), json::parse(result))};
    });
    f.reply_error("Page.navigate", -32000, "Cannot navigate to invalid URL");
  };
  connect();
  // The fake writes its frames with sorted keys.
  EXPECT_EQ(text_of(evaluate(state, "page-1", "1+1")), R"({"result":{"description":"2","type":"number","value":2}})");
  EXPECT_EQ(text_of(evaluate(state, "page-1", "throw 1")),
            R"({"exceptionDetails":{"text":"Uncaught"},"result":{"subtype":"error","type":"object"}})");
  // A protocol error from `Runtime.evaluate` answers null rather than rejecting, and so does the
  // failed navigation below.
  EXPECT_EQ(text_of(evaluate(state, "page-1", "broken")), "null");
  EXPECT_EQ(text_of(navigate(state, "page-1", "nowhere")), "null");
  // Enabling the network twice sends two requests, so there is no memo of an earlier enable.
  EXPECT_EQ(text_of(enable_network(state, "page-1")), "null");
  EXPECT_EQ(text_of(enable_network(state, "page-1")), "null");
  std::vector<std::string> sent;
  // Each sent request is flattened to method, params and session id. The list shows that
  // `evaluate` adds `returnByValue:true` and that every request goes over the page's session.
  for (const auto& request : fake->requests()) {
    if (request.at("method") == "Target.attachToTarget") continue;
    const auto* params = request.if_contains("params");
    sent.push_back(std::string(request.at("method").as_string()) + " " +
                   (params ? sorn::json::to_text_in_order(*params) : "-") + " " +
                   std::string(request.at("sessionId").as_string()));
  }
  EXPECT_THAT(sent, ElementsAre(R"(Runtime.evaluate {"expression":"1+1","returnByValue":true} S-page-1)",
                                R"(Runtime.evaluate {"expression":"throw 1","returnByValue":true} S-page-1)",
                                R"(Runtime.evaluate {"expression":"broken","returnByValue":true} S-page-1)",
                                R"(Page.navigate {"url":"nowhere"} S-page-1)", "Network.enable - S-page-1",
                                "Network.enable - S-page-1"));
}

// No `connect` here: these views read only the registry.
TEST_F(Commands, RegistryViewsNeedNoBrowserAndLogEveryEntryTheyConsidered) {
  add_target("P1", "page", "https://a/");
  add_target("F1", "iframe", "https://b/");
  add_target("W1", "service_worker", "https://c/");
  sorn_test::LogCapture logs("info");
  // Only page targets count as attached ids.
  EXPECT_EQ(text_of(get_attached_target_ids(state)), R"(["P1"])");
  EXPECT_EQ(logs.count("[Command] get_attached_target_ids: 1 attached page targets"), 1u);

  const auto all = text_of(get_all_attached_targets(state));
  EXPECT_THAT(all, HasSubstr(R"({"targetId":"P1","targetType":"page","url":"https://a/","title":"title of P1"})"));
  EXPECT_THAT(all, HasSubstr(R"({"targetId":"F1","targetType":"iframe","url":"https://b/","title":"title of F1"})"));
  // The service worker is logged as considered but left out of the answer. That gives three logged
  // targets against two returned.
  EXPECT_THAT(all, Not(HasSubstr("W1")));
  EXPECT_EQ(logs.count("[Command] get_all_attached_targets called"), 1u);
  EXPECT_EQ(logs.lines_with("[Command] get_all_attached_targets: found target type=").size(), 3u);
  EXPECT_EQ(logs.count("[Command] get_all_attached_targets: found target type=service_worker, id=W1, url=https://c/"), 1u);
  EXPECT_EQ(logs.count("[Command] get_all_attached_targets: 2 page/iframe targets"), 1u);
}

}  // namespace
}  // namespace sorn_lib::presentation::commands
