/*
 * Builds the site both runs load: a lobby frame with the chosen number of tables,
 * widget.subscribeTable as the reply trigger, and the numbered balance frames sent at the set
 * rate.
 */
#include "e2e/timed_site.hpp"

#include "support/evo_lobby.hpp"

namespace sorn_bench {
namespace {

constexpr std::size_t kFrameBytes = 600;

}  // namespace

// Shaped like a live balance update: the wallet's parts and ids, padded
// with a session tag to the size of the real frames.
std::string numbered_balance_frame(int number) {
  const std::string n = std::to_string(number);
  // The number n is written into the id, balance, amounts and versions; the floor reads it back
  // from the balance field.
  std::string frame = R"({"id":"bal-)" + n + R"(","type":"balanceUpdated","args":{"balance":)" + n +
                      R"(,"currency":"KRW","version":)" + n + R"(,"balances":[{"id":"combined","amount":)" + n +
                      R"(,"currency":"KRW","version":)" + n + R"(},{"id":"cash","amount":)" + n +
                      R"(,"currency":"KRW","version":)" + n +
                      R"(},{"id":"bonus","amount":0,"currency":"KRW","version":)" + n +
                      R"(}],"bonusBalance":0,"lockedBalance":0,"playerId":"ppm4dq7xy2ktbz3a")" +
                      R"(,"casinoId":"benchcasino0001")" +
                      R"(,"sessionTag":")";
  const std::string tail = R"("},"time":1765700000000})";
  // Pads the session tag with 'x' until the whole frame is 600 bytes; a frame already at or over
  // 600 bytes is left as it is.
  if (frame.size() + tail.size() < kFrameBytes) frame.append(kFrameBytes - frame.size() - tail.size(), 'x');
  return frame + tail;
}

sorn_test::FakeGameSite::Options timed_balance_site(const BenchSettings& settings) {
  sorn_test::FakeGameSite::Options site;
  site.frames = {available_tables_frame(settings.tables)};
  site.reply_trigger = "widget.subscribeTable";
  site.timed_rate = settings.rate;
  site.timed_frames.reserve(static_cast<std::size_t>(settings.frames));
  // Numbers start at 1, so frame n sits at index n-1, the same slot ArrivalLog uses for number n.
  for (int n = 1; n <= settings.frames; ++n) site.timed_frames.push_back(numbered_balance_frame(n));
  return site;
}

}  // namespace sorn_bench
