/*
 * Measures sorn through sorn-driver. It starts the fake site and the driver, opens the evo signal
 * server and one signal client, and reads balance signals on a second thread while the driver's
 * Chromium loads the lobby and the site sends its timed frames. Frame n carries balance n, so a
 * signal's balance is the frame number. Once the reading ends, the figures are recorded and the
 * driver's CPU and memory are sampled before Chromium and the driver are closed.
 */
#include "e2e/bridge_run.hpp"

#include "e2e/arrival_log.hpp"
#include "fixtures/driver_session.hpp"
#include "fixtures/evo_signals.hpp"
#include "support/process_stats.hpp"
#include "support/text_scan.hpp"

#include <thread>

namespace sorn_bench {
namespace {

using namespace std::chrono_literals;
using broadcast_test::TestClient;

constexpr std::string_view kBalanceSignal = R"({"balance":)";

std::optional<std::uint64_t> balance_signal_number(std::string_view text) {
  if (!text.starts_with(kBalanceSignal)) return std::nullopt;
  return number_after(text, kBalanceSignal);
}

}  // namespace

RunFigures run_bridge(const BenchSettings& settings) {
  RunFigures figures;
  sorn_test::FakeGameSite site(timed_balance_site(settings));
  // Logging as a user has it: errors only.
  sorn_test::DriverSession driver;
  const pid_t pid = driver.pid();
  const auto port = sorn_test::start_evo_signals(driver);
  auto client = port != 0 ? TestClient::connect_when_listening(port, 10s) : nullptr;
  if (pid == 0 || !client) {
    figures.failure = "sorn-driver or its signal server did not start\n" + driver.errors();
    return figures;
  }

  ArrivalLog log(settings.frames);
  // The reader runs before launch_chrome is called; 90 s covers the browser start, and 5 s without
  // a signal ends the reading.
  std::thread reading([&] { read_arrivals(*client, balance_signal_number, log, 90s, 5s); });
  const auto launched = driver.call("launch_chrome", R"({"url":")" + site.lobby_url() + R"("})");
  if (launched.find(R"("success":true)") == std::string::npos) figures.failure = "launch_chrome answered " + launched;
  const auto window = figures.failure.empty()
                          ? watch_send_window(site, static_cast<std::size_t>(settings.frames), settings.rate, pid, 60s)
                          : SendWindow{};
  reading.join();
  record_run(figures, site, log, window);
  if (!figures.failure.empty()) {
    // The driver's last errors say more than the bench can.
    const auto errors = driver.errors();
    // Keeps the last 3000 characters: from 5000 characters of errors, the tail starts at 2000.
    const auto tail = errors.size() > 3000 ? errors.size() - 3000 : 0;
    figures.failure += "\nsorn-driver's standard error (end):\n" + errors.substr(tail);
  }
  figures.peak_rss_kib = peak_rss_kib(pid);
  figures.end_rss_kib = rss_kib(pid);
  driver.call("close_chrome", "{}");
  driver.finish();
  return figures;
}

}  // namespace sorn_bench
