#include "e2e/floor_run.hpp"

#include "e2e/arrival_log.hpp"
#include "fixtures/headless_chromium.hpp"
#include "support/text_scan.hpp"

#include <boost/json/parse.hpp>

#include <fstream>
#include <memory>
#include <thread>

namespace sorn_bench {
namespace {

using namespace std::chrono_literals;
using broadcast_test::TestClient;

broadcast_test::ClientOptions socket_path(std::string target) {
  broadcast_test::ClientOptions options;
  options.target = std::move(target);
  return options;
}

// The browser's own socket path: the second line of DevToolsActivePort.
std::string browser_target(const sorn_test::HeadlessChromium& chromium) {
  std::ifstream file(chromium.profile() / "DevToolsActivePort");
  std::string port, path;
  std::getline(file, port);
  std::getline(file, path);
  return path;
}

// Sends one command and reads (skipping events) until its answer; the
// answer, or nullopt when it is an error or does not come.
std::optional<std::string> command(TestClient& client, int id, std::string_view method, std::string_view params) {
  const std::string text = R"({"id":)" + std::to_string(id) + R"(,"method":")" + std::string(method) +
                           R"(","params":)" + std::string(params) + "}";
  if (!client.send_text(text)) return std::nullopt;
  const std::string answer = R"({"id":)" + std::to_string(id) + ",";
  for (int i = 0; i < 1000; ++i) {
    auto read = client.read_text(10s);
    if (!read) return std::nullopt;
    if (!read->starts_with(answer)) continue;
    if (read->find(R"("error":)") != std::string::npos) return std::nullopt;
    return read;
  }
  return std::nullopt;
}

// A new blank page, and a client on that page's own socket (no sessions
// to route). `browser` must stay open as long as the page is used.
std::unique_ptr<TestClient> open_page(std::uint16_t port, const std::string& browser_path,
                                      std::unique_ptr<TestClient>& browser, std::string& error) {
  browser = TestClient::connect(port, socket_path(browser_path), &error);
  if (!browser) return nullptr;
  const auto answer = command(*browser, 1, "Target.createTarget", R"({"url":"about:blank"})");
  boost::system::error_code ec;
  const auto reply = answer ? boost::json::parse(*answer, ec) : boost::json::value();
  const auto* result = ec || !reply.is_object() ? nullptr : reply.as_object().if_contains("result");
  const auto* target = result && result->is_object() ? result->as_object().if_contains("targetId") : nullptr;
  if (!target || !target->is_string()) {
    error = "Target.createTarget answered " + answer.value_or("nothing");
    return nullptr;
  }
  return TestClient::connect(port, socket_path("/devtools/page/" + std::string(target->get_string())), &error);
}

std::optional<std::uint64_t> frame_event_number(std::string_view text) {
  if (text.find(R"("method":"Network.webSocketFrameReceived")") == std::string_view::npos) return std::nullopt;
  return number_after(text, R"(\"balance\":)");
}

}  // namespace

RunFigures run_floor(const BenchSettings& settings) {
  RunFigures figures;
  sorn_test::FakeGameSite site(timed_balance_site(settings));
  sorn_test::HeadlessChromium chromium;
  const auto port = chromium.wait_for_port(30s);
  if (port == 0) {
    figures.failure = "Chromium did not report its DevTools port";
    return figures;
  }
  std::unique_ptr<TestClient> browser;
  auto page = open_page(port, browser_target(chromium), browser, figures.failure);
  if (!page) {
    figures.failure = "no DevTools page: " + figures.failure;
    return figures;
  }
  // The site's page opens its socket once it sees the flag the bridge's
  // page script sets; here the page gets the flag alone. The script takes
  // only with the Page domain on, and each command waits for its answer
  // (the domains answer out of order): the script must be in place before
  // the navigation.
  const bool set_up = command(*page, 1, "Network.enable", "{}") && command(*page, 2, "Page.enable", "{}") &&
                      command(*page, 3, "Page.addScriptToEvaluateOnNewDocument",
                              R"({"source":"window.__wsInterceptorInstalled = true;"})") &&
                      command(*page, 4, "Page.navigate", R"({"url":")" + site.lobby_url() + R"("})");
  if (!set_up) {
    figures.failure = "the DevTools page did not answer its set-up commands";
    return figures;
  }

  ArrivalLog log(settings.frames);
  std::thread reading([&] { read_arrivals(*page, frame_event_number, log, 90s, 5s); });
  const auto window = watch_send_window(site, static_cast<std::size_t>(settings.frames), settings.rate, 0, 60s);
  reading.join();
  record_run(figures, site, log, window);
  return figures;
}

}  // namespace sorn_bench
