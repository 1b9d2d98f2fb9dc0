// The finalize script's stages in a fake window under Node: exact, partial,
// most recent and exposed re-key bindings, the not-found answer, and
// literals that stay literals whatever the URL holds.
#include "sorn/src/cdp/ws_finalize.hpp"

#include "common/shell/testing/child_process.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace testing_ = sorn::shell::testing;
using namespace std::chrono_literals;

// Runs the script for (request id, url) in a window whose globals `setup`
// (JavaScript) prepares; answers {result, pending, registry, bound} where
// `bound` is the __requestId the registry's entry for the id carries.
boost::json::value finalize_in_window(const std::string& request_id, const std::string& url, const std::string& setup) {
  // Each call gets a fresh directory from make_temp_dir, so every run writes and executes its own
  // run.js.
  const std::string dir = testing_::make_temp_dir("capture-finalize-");
  const std::string program = dir + "/run.js";
  {
    // The inner scope ends the stream, which flushes and closes run.js before Node is started to
    // read it.
    std::ofstream out(program);
    // Setup and script text go through boost::json::serialize, so runInContext receives them as
    // quoted string literals and quotes or backslashes inside them cannot end the surrounding
    // code. The window object is also the context's global, so `window.__wsPending` in setup and
    // `window` in the script reach the same object. The no-op console keeps stdout to the single
    // JSON line. `bound` is null when the registry has no entry under the id.
    out << "const vm = require('node:vm');\n"
           "const window = { console: { log() {}, warn() {} } };\n"
           "window.window = window;\n"
           "vm.createContext(window);\n"
           "vm.runInContext(" << boost::json::serialize(boost::json::value(setup)) << ", window);\n"
           "const result = vm.runInContext(" << boost::json::serialize(boost::json::value(
               sorn_lib::cdp::finalize_pending_script(request_id, url))) << ", window);\n"
           "const id = " << boost::json::serialize(boost::json::value(request_id)) << ";\n"
           "const entry = (window.__wsRegistry || {})[id];\n"
           "process.stdout.write(JSON.stringify({ result, pending: Object.keys(window.__wsPending || {}),\n"
           "  registry: Object.keys(window.__wsRegistry || {}), bound: entry ? entry.ws.__requestId : null }));\n";
  }
  testing_::ProcessOptions options;
  options.argv = {"/usr/bin/node", program};
  // Node runs with empty stdin, and 30 s bounds a hang.
  auto run = testing_::run_to_end(options, "", 30s);
  // On failure the answer is a JSON string rather than an object, so the callers' is_object()
  // assertion fails and prints the message.
  if (!run.ok() || run->exit_code != 0) return boost::json::value("node failed: " + (run.ok() ? run->err : run.error()));
  // Stdout that is not JSON makes this throwing parse overload raise, which fails the test.
  return boost::json::parse(run->out);
}

TEST(FinalizeScript, BindsByExactThenPartialThenMostRecentThenExposedKey) {
  struct Case {
    const char* name;
    std::string url;
    std::string setup;
    std::string result;  // the returned object
    std::string pending;
    std::string registry;
  };
  // Three entries: __pending_1 created at 5, while __pending_2 and __pending_3 tie at 9.
  const std::string pending_two =
      "window.__wsPending = {"
      "__pending_1: {ws: {}, url: 'wss://h/a', patternName: 'default', createdAt: 5},"
      "__pending_2: {ws: {}, url: 'wss://h/game?x=2', patternName: 'lobby', createdAt: 9},"
      "__pending_3: {ws: {}, url: 'wss://h/b', patternName: 'default', createdAt: 9}};";
  // Traces: "exact" finds __pending_3's URL, which moves to the registry under R1. "partial"
  // matches no URL exactly and takes __pending_2. "most recent" matches nothing, keeps the
  // createdAt 9 pair, picks the earlier key __pending_2 and reports its URL as originalUrl.
  // "exposed re-key" moves __exposed_4, whose URL differs only in the query, under R1. "not found"
  // leaves the registry as it was.
  const std::vector<Case> cases = {
      {"exact", "wss://h/b", pending_two,
       R"({"success":true,"requestId":"R1","patternName":"default","matchType":"exact"})",
       R"(["__pending_1","__pending_2"])", R"(["R1"])"},
      {"partial", "wss://h/game?x=1", pending_two,
       R"({"success":true,"requestId":"R1","patternName":"lobby","matchType":"partial"})",
       R"(["__pending_1","__pending_3"])", R"(["R1"])"},
      {"most recent, earliest key on a tie", "wss://other/x", pending_two,
       R"({"success":true,"requestId":"R1","patternName":"lobby","matchType":"fallback","originalUrl":"wss://h/game?x=2"})",
       R"(["__pending_1","__pending_3"])", R"(["R1"])"},
      {"exposed re-key", "wss://h/game?t=1",
       "window.__wsRegistry = {__exposed_4: {ws: {}, url: 'wss://h/game?t=2', patternName: 'default'}};",
       R"({"success":true,"requestId":"R1","patternName":"default","matchType":"exposed_rekey","originalKey":"__exposed_4"})",
       "[]", R"(["R1"])"},
      {"not found", "wss://h/none", "window.__wsRegistry = {__exposed_4: {ws: {}, url: 'wss://h/else'}};",
       R"({"success":false,"error":"NOT_FOUND","url":"wss://h/none"})", "[]", R"(["__exposed_4"])"},
  };
  // Each case runs in its own Node process, so no window state carries over from one case to the
  // next.
  for (const auto& c : cases) {
    const auto out = finalize_in_window("R1", c.url, c.setup);
    ASSERT_TRUE(out.is_object()) << c.name << ": " << boost::json::serialize(out);
    EXPECT_EQ(boost::json::serialize(out.at("result")), c.result) << c.name;
    EXPECT_EQ(boost::json::serialize(out.at("pending")), c.pending) << c.name;
    EXPECT_EQ(boost::json::serialize(out.at("registry")), c.registry) << c.name;
    // `bound` is checked only on success; on NOT_FOUND there is no entry under R1 and it is null.
    if (out.at("result").at("success").as_bool()) {
      EXPECT_EQ(out.at("bound"), "R1") << c.name;
    }
  }
}

// A page can hand any string to the script: what comes back of it is cut,
// and a pattern name that is no string is left out (read as "default").
TEST(FinalizeScript, ReturnsPageStringsCutTo8192Characters) {
  // The literal holds 3 * 8192 = 24576 x characters in JavaScript quotes, far past the 8192 cut.
  const std::string long_text = "'" + std::string(3 * 8192, 'x') + "'";
  const std::string cut(8192, 'x');
  struct Case {
    const char* name;
    std::string setup;
    std::string url;
    std::string result;
  };
  const std::vector<Case> cases = {
      {"fallback", "window.__wsPending = {k: {ws: {}, url: 'wss://o/' + " + long_text + ", patternName: " + long_text +
                       ", createdAt: 1}};",
       "wss://a/x",
       R"({"success":true,"requestId":"R1","patternName":")" + cut + R"(","matchType":"fallback","originalUrl":")" +
           ("wss://o/" + cut).substr(0, 8192) + R"("})"},
      {"exposed re-key", "window.__wsRegistry = {};window.__wsRegistry['__exposed_' + " + long_text +
                             "] = {ws: {}, url: 'wss://a/x', patternName: {big: " + long_text + "}};",
       "wss://a/x",
       R"({"success":true,"requestId":"R1","matchType":"exposed_rekey","originalKey":")" +
           ("__exposed_" + cut).substr(0, 8192) + R"("})"},
  };
  for (const auto& c : cases) {
    const auto out = finalize_in_window("R1", c.url, c.setup);
    // The failure text is cut to 300 characters because these outputs run to tens of kilobytes.
    ASSERT_TRUE(out.is_object()) << c.name << ": " << boost::json::serialize(out).substr(0, 300);
    EXPECT_EQ(boost::json::serialize(out.at("result")), c.result) << c.name;
  }
}

TEST(FinalizeScript, QuotesBackslashesAndLineBreaksStayInsideTheLiterals) {
  // The URL holds single and double quotes, a backslash, a raw newline and U+2028, any of which
  // breaks a JavaScript string literal when pasted unescaped.
  const std::string url = "wss://h/q?a='1'&b=\"2\"&c=\\3&d=\n&e=\xE2\x80\xA8";
  const std::string request_id = "R'\"\\1";
  // The pending URL is written by the same JSON serializer, so it is byte-identical to the URL the
  // script gets, and only an intact literal yields an exact match.
  const std::string setup = "window.__wsPending = {__pending_1: {ws: {}, url: " +
                            boost::json::serialize(boost::json::value(url)) +
                            ", patternName: 'default', createdAt: 1}};";
  const auto out = finalize_in_window(request_id, url, setup);
  ASSERT_TRUE(out.is_object()) << boost::json::serialize(out);
  // "exact" proves the URL survived escaping; the next two lines prove the same for the request
  // id, both in the answer and on the rebound socket.
  EXPECT_EQ(out.at("result").at("matchType"), "exact");
  EXPECT_EQ(out.at("result").at("requestId"), boost::json::string(request_id));
  EXPECT_EQ(out.at("bound"), boost::json::string(request_id));
}

}  // namespace
