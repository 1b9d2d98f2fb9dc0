// The parse results sorn-driver emits for the scripted evo table: the game
// page's tests replay them (sorn/frontend/tests/pages/recordings). Every
// recorded result kind must still arrive, in order.
// SORN_RECORD_GAME_PAGE_STREAM=<file> writes a new recording instead.
#include "fixtures/driver_session.hpp"
#include "fixtures/evo_scripted_table.hpp"

#include "common/shell/testing/child_process.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The prefix match requires "event" to be the first key of the line. Other output lines are
// dropped.
std::vector<std::string> parse_result_lines(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(R"({"event":"parse_result")")) lines.push_back(line);
  return lines;
}

// "filter/signal_type" of one recorded line.
std::string kind_of(const std::string& line) {
  // serialize keeps the JSON quotes. A filter "x" with signal_type "y" gives the kind "x"/"y" with
  // quotes, while a line lacking "filter" gives an empty kind or one starting with "/".
  const auto data = boost::json::parse(line).at("payload").at("data").as_object();
  std::string kind = data.contains("filter") ? boost::json::serialize(data.at("filter")) : "";
  if (data.contains("signal_type")) kind += "/" + boost::json::serialize(data.at("signal_type"));
  return kind;
}

// Suite named for the shared lock on the browser ports.
TEST(RealChrome, GamePageReceivesTheRecordedEvoResults) {
  sorn_test::FakeGameSite site(sorn_test::evo_scripted_table());
  sorn_test::DriverSession driver;
  // The answer is not checked here; a failed selection shows up as missing results below.
  driver.call("set_parse_strategy", R"({"strategyId":"evo"})");
  const auto launched = driver.call("launch_chrome", R"({"url":")" + site.lobby_url() + R"("})");
  ASSERT_NE(launched.find(R"("success":true)"), std::string::npos) << launched << driver.errors();
  const std::string last = R"("shuffling":false)";
  // Polls up to 600 × 50 ms = 30 s for the last scripted state. A timeout is not a failure by
  // itself, since the comparison below reports what is missing.
  for (int i = 0; i < 600 && driver.output().find(last) == std::string::npos; ++i) std::this_thread::sleep_for(50ms);
  // Finishing before reading output lets the driver run its exit sequence, so the output read
  // below is complete.
  EXPECT_EQ(driver.finish(), 0) << driver.errors();

  const auto lines = parse_result_lines(driver.output());
  ASSERT_FALSE(lines.empty()) << driver.errors();
  // In recording mode the new recording replaces the comparison, and the test ends here.
  if (const char* target = std::getenv("SORN_RECORD_GAME_PAGE_STREAM")) {
    std::ofstream file(target);
    for (const auto& line : lines) file << line << "\n";
    return;
  }
  std::vector<std::string> live;
  for (const auto& line : lines) live.push_back(kind_of(line));
  // The recorded kinds must appear in the live kinds as a subsequence. Extra live results are
  // allowed between them.
  std::size_t at = 0;
  std::istringstream recorded(sorn::shell::testing::read_file(
      SORN_FIXTURES_DIR "/../../frontend/tests/pages/recordings/evo-parse-results.jsonl"));
  for (std::string line; std::getline(recorded, line);) {
    if (line.empty()) continue;
    const auto kind = kind_of(line);
    while (at < live.size() && live[at] != kind) ++at;
    ASSERT_LT(at, live.size()) << "not received in order: " << kind << "\nreceived: " << driver.output();
    // Advancing past the match stops one live result from satisfying two recorded lines of the
    // same kind.
    ++at;
  }
}

}  // namespace
