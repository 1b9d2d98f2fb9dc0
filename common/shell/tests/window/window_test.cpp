// The window with a small page of its own under a private Xvfb: the page
// interface round trip (page -> command -> runtime thread -> event -> page
// listener), a burst of events arriving whole and in order, error texts,
// unlisten, the content security policy, and what the page may not do
// (leave the app origin, open a file URL).
#include "common/shell/gtk/window.hpp"
#include "common/shell/testing/child_process.hpp"
#include "common/shell/testing/xvfb.hpp"
#include "common/shell/tests/small_asset_table.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/json/parse.hpp>

#include <map>
#include <thread>

namespace asio = boost::asio;
namespace json = boost::json;
using namespace sorn::shell;

namespace {

// The inline script sets a data attribute only if the content security policy lets it run, and the
// test expects that it did not. main.js loads as a module, which allows its top-level await.
const char* kIndex = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>test page</title>
<script>document.documentElement.dataset.inline = 'ran';</script>
<script type="module" src="/main.js"></script>
</head><body>test</body></html>)HTML";

// Each step reports a JSON-encoded value through the report command, so the test compares plain
// strings. failure turns a rejection into its error value, so refused invokes can be reported too.
// Every step awaits the one before it, and done is sent last to end the test.
const char* kMain = R"JS(
const shell = window.__SORN__;
const report = (what, value) => shell.invoke('report', { what, value: JSON.stringify(value ?? null) });
const failure = (promise) => promise.then(() => 'resolved', (error) => error);

await report('inline', document.documentElement.dataset.inline);
await report('unknown', await failure(shell.invoke('no_such_command')));
await report('missing', await failure(shell.invoke('needs_text', {})));
await report('typed', await shell.invoke('needs_text', { text: 'a<b>' }));
const spaced = await fetch('/a%20b.txt');
await report('spaced', [await spaced.text(), spaced.headers.get('content-type')]);

const firstTick = new Promise((resolve) => {
  const off = shell.listen('tick', (payload) => { off(); resolve(payload); });
});
await shell.invoke('emit_tick', { n: 1 });
await report('tick', await firstTick);

let removedCalls = 0;
const removed = shell.listen('tick', () => { removedCalls += 1; });
removed();
const secondTick = new Promise((resolve) => shell.listen('tick', resolve));
await shell.invoke('emit_tick', { n: 2 });
await secondTick;
await report('removed_calls', removedCalls);

const burst = [];
const burstDone = new Promise((resolve) => shell.listen('burst', ({ n, last }) => {
  burst.push(n);
  if (last) resolve();
}));
await shell.invoke('emit_burst', { count: 500 });
await Promise.race([burstDone, new Promise((resolve) => setTimeout(resolve, 10000))]);
await report('burst', burst);

await report('open_file', await failure(shell.openUrl('file:///etc/passwd')));
await report('open_https', await failure(shell.openUrl('https://example.com/x')));

location.href = 'https://example.com/away';
await new Promise((resolve) => setTimeout(resolve, 300));
await report('location', location.href);
await shell.invoke('report', { what: 'done', value: 'null' });
)JS";

}  // namespace

// Starts a private Xvfb and points GTK at it, then runs the command runtime on its own thread.
// gtk_main then runs until the page reports done or sixty seconds pass.
TEST(Window, PageInterfaceRoundTripAndPageLimits) {
  auto xvfb = sorn::shell::testing::Xvfb::start();
  ASSERT_TRUE(xvfb.ok()) << xvfb.error();
  setenv("DISPLAY", (*xvfb)->display().c_str(), 1);
  // Both variables are set before GTK starts, so the web view created later sees them.
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 1);
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));

  asio::io_context io;
  auto guard = asio::make_work_guard(io);
  // Task commands run on this thread; emit_tick compares thread ids to show it.
  std::thread runtime_thread([&] { io.run(); });

  SmallAssetTable files;
  files.add("/index.html", kIndex);
  files.add("/main.js", kMain);
  files.add("/a b.txt", "spaced name");
  AppContext context;
  context.identifier = "com.sorn.test";
  context.window = {.label = "main", .title = "shell test", .width = 640, .height = 480, .zoom_keys = true};
  // table() only views the storage of files, which is declared earlier and outlives the window.
  context.assets = files.table();

  std::map<std::string, std::string> reports;
  std::vector<std::string> opened;
  CommandRouter router(io.get_executor());
  std::unique_ptr<Window> window;
  // Stores the page's value under its name; the done report quits gtk_main, which ends the test's
  // wait.
  router.add_inline("report", [&](const Args& args) -> Reply {
    auto what = args.text("what");
    auto value = args.text("value");
    if (!what || !value) return sorn::fail("bad report");
    reports[*what] = *value;
    if (*what == "done") gtk_main_quit();
    return json::value(nullptr);
  });
  router.add_inline("needs_text", [](const Args& args) -> Reply {
    auto text = args.text("text");
    // Passing the argument error on unchanged gives the page the missing-key text checked below.
    if (!text) return std::move(text).take_error();
    return json::value(*text);
  });
  std::string data_dir = sorn::shell::testing::make_temp_dir("sorn-window-test-");
  // The tasks are registered after the window exists because they capture its event sink.
  window = std::make_unique<Window>(context, data_dir, router);
  auto events = window->events();
  // The task emits from the runtime thread, as the program's tasks do.
  router.add_task("emit_tick", [events, &runtime_thread](Args args) -> asio::awaitable<Reply> {
    auto n = args.int64("n");
    if (!n) co_return std::move(n).take_error();
    // The flag travels to the page, so the test can confirm the event was emitted from the runtime
    // thread.
    bool on_runtime = std::this_thread::get_id() == runtime_thread.get_id();
    events->emit_json("tick", json::object{{"n", *n}, {"on_runtime", on_runtime}});
    co_return json::value(nullptr);
  });
  // A burst emitted in one turn of the runtime, as a busy frame path does.
  router.add_task("emit_burst", [events](Args args) -> asio::awaitable<Reply> {
    auto count = args.int64("count");
    if (!count) co_return std::move(count).take_error();
    // All count events are emitted before the task returns. last marks the final one so the page
    // can stop waiting for the burst.
    for (std::int64_t n = 0; n < *count; ++n)
      events->emit_json("burst", json::object{{"n", n}, {"last", n + 1 == *count}});
    co_return json::value(nullptr);
  });
  // Records URLs instead of opening them, so the allowed https URL can be checked below.
  window->set_external_opener([&](const std::string& url) { opened.push_back(url); });
  window->show();
  window->load_start_page();
  // A watchdog ends gtk_main if the page never reports done; it is removed afterwards so it cannot
  // fire later.
  guint timeout = g_timeout_add_seconds(
      60, [](gpointer) -> gboolean { gtk_main_quit(); return G_SOURCE_REMOVE; }, nullptr);
  gtk_main();
  g_source_remove(timeout);

  // The window goes first while the runtime still runs. Then the guard is dropped and io stopped,
  // so join returns even if work is still queued.
  window.reset();
  guard.reset();
  io.stop();
  runtime_thread.join();

  // Without done the page stopped early; the number of reports so far shows roughly where.
  ASSERT_EQ(reports.count("done"), 1u) << "the page did not finish; reports so far: " << reports.size();
  EXPECT_EQ(reports["inline"], "null");  // inline script refused by the content security policy
  // Error texts arrive JSON-quoted because report stringifies every value.
  EXPECT_EQ(reports["unknown"], "\"Command no_such_command not found\"");
  EXPECT_EQ(reports["missing"],
            "\"invalid args `text` for command `needs_text`: command needs_text missing required key text\"");
  EXPECT_EQ(reports["typed"], "\"a<b>\"");
  EXPECT_EQ(reports["spaced"], R"(["spaced name","text/plain"])");
  EXPECT_EQ(json::parse(reports["tick"]), json::parse(R"({"n":1,"on_runtime":true})"));
  EXPECT_EQ(reports["removed_calls"], "0");
  json::array burst;
  for (int n = 0; n < 500; ++n) burst.push_back(n);
  EXPECT_EQ(json::parse(reports["burst"]), json::value(burst));  // every event, in order
  EXPECT_EQ(reports["open_file"], "\"Not allowed to open URL: file:///etc/passwd\"");
  // The https URL resolves and goes to the external opener exactly once.
  EXPECT_EQ(reports["open_https"], "\"resolved\"");
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/x"});
  EXPECT_EQ(reports["location"], "\"sorn://app/index.html\"");  // a script cannot navigate away
}
