// The shoe's history turned into the shoe string, the big road and the bead
// plate; the "shoe" signal, its snapshot and its UDP datagram.
#include "evo_harness.hpp"

#include "sorn/src/analyzer/strategy/card_text.hpp"
#include "sorn/src/evo/shoe_roads.hpp"

#include "common/json/reader.hpp"
#include "common/json/writer.hpp"
#include "fixtures/log_capture.hpp"

#include <boost/asio/ip/udp.hpp>

#include <gtest/gtest.h>

#include <thread>

namespace evo_test {
namespace {

using namespace sorn_lib::evo;
using sorn_lib::analyzer::strategy::card_text;
using Texts = std::vector<std::string>;

// Columns separated by "|", cells by ",".
std::string road_text(const Road& road) {
  std::string out;
  for (const auto& column : road) {
    if (!out.empty()) out += '|';
    // Empty cells come out of the roads as "---", so every column shows all six rows.
    for (std::size_t i = 0; i < column.size(); ++i) out += (i ? "," : "") + column[i];
  }
  return out;
}

// Entries from a compact notation: P, B, T, with "p"/"b" for the pairs
// ("Pp" player with player pair).
std::vector<HistoryV2Entry> entries(std::string_view notation) {
  std::vector<HistoryV2Entry> out;
  for (char c : notation) {
    if (c == 'p') out.back().player_pair = true;
    else if (c == 'b') out.back().banker_pair = true;
    else out.push_back({c == 'P' ? "Player" : c == 'B' ? "Banker" : c == 'T' ? "Tie" : "player"});
  }
  return out;
}

// The worked example: Tie, Player, Player pp, Tie, Tie, Banker x7, Player, Banker bp.
constexpr std::string_view kExample = "TPPpTTBBBBBBBPBb";
// Cells read side, pair (N none, P player pair, B banker pair) and tie count. The leading Tie
// counts on the first Player (PN1). The two ties after "Pp" count on it (PP2). The seventh Banker
// turns right along row 5 into the third column, and the next Player starts that column.
constexpr std::string_view kExampleBigRoad =
    "PN1,PP2,---,---,---,---|BN0,BN0,BN0,BN0,BN0,BN0|PN0,---,---,---,---,BN0|BB0,---,---,---,---,---";
// The bead plate has one cell per game, including ties, filled down six rows per column: G for
// Tie, B for Player, R for Banker. The 14 games fill 6, 6 and 2 cells.
constexpr std::string_view kExampleBeadPlate =
    "GN0,BN0,BP0,GN0,GN0,RN0|RN0,RN0,RN0,RN0,RN0,RN0|BN0,RB0,---,---,---,---";

TEST(EvoCardText, CodesBecomeSuitAndRank) {
  struct Case {
    std::string code, text;
  } cases[] = {
      {"TS", "♠10"}, {"1H", "♥A"}, {"QX", "?Q"}, {"", ""},     {"K", "K"},     {"ks", "♠K"},
      {"9d", "♦9"},  {"A?", "?A"}, {"AS7", "♠A"}, {"jc", "♣J"}, {"7♠", "?7"}, {"♠7", "?♠"},
  };
  for (const auto& c : cases) EXPECT_EQ(card_text(c.code), c.text) << c.code;
}

TEST(EvoRoads, TheWorkedExample) {
  const auto shoe = entries(kExample);
  // The shoe string holds one letter per game and drops the pair markers.
  EXPECT_EQ(shoe_string(shoe), "TPPTTBBBBBBBPB");
  EXPECT_EQ(road_text(big_road(shoe)), kExampleBigRoad);
  EXPECT_EQ(road_text(bead_plate(shoe)), kExampleBeadPlate);
}

TEST(EvoRoads, StreaksTurnAndTiesCount) {
  struct Case {
    std::string notation;
    std::string big_road;
  } cases[] = {
      // Seven bankers: the seventh turns right in row 5; the next streak
      // starts in column 1.
      {"BBBBBBBP", "BN0,BN0,BN0,BN0,BN0,BN0|PN0,---,---,---,---,BN0"},
      // A streak blocked by that tail turns right in the row above it and
      // stays there.
      {"BBBBBBBPPPPPPPB",
       "BN0,BN0,BN0,BN0,BN0,BN0|PN0,PN0,PN0,PN0,PN0,BN0|BN0,---,---,---,PN0,---|---,---,---,---,PN0,---"},
      // Eleven ties on one cell.
      {"PTTTTTTTTTTT", "PN11,---,---,---,---,---"},
      // Only ties: no column at all.
      {"TTT", ""},
      // A winner word in the wrong case counts nowhere.
      {"PxB", "PN0,---,---,---,---,---|BN0,---,---,---,---,---"},
  };
  for (const auto& c : cases) EXPECT_EQ(road_text(big_road(entries(c.notation))), c.big_road) << c.notation;

  // An unknown winner is left out of the shoe string and the big road. In the bead plate it takes
  // a blank cell between P and B.
  EXPECT_EQ(shoe_string(entries("PxB")), "PB");
  EXPECT_EQ(road_text(bead_plate(entries("PxB"))), "BN0,---,RN0,---,---,---");
  // Ties alone make no big-road column, but each one still fills a bead cell.
  EXPECT_EQ(road_text(bead_plate(entries("TTT"))), "GN0,GN0,GN0,---,---,---");
}

TEST(EvoRoads, TheBeadPlateHoldsSeventyTwoGames) {
  const auto shoe = entries(std::string(72, 'B') + "PP");
  const auto plate = bead_plate(shoe);
  ASSERT_EQ(plate.size(), 12u);
  // The last cell holds a Banker, so the plate keeps the first 72 games (12 × 6) and drops the two
  // trailing Players.
  EXPECT_EQ(plate[11][5], "RN0");
  EXPECT_EQ(shoe_string(shoe).size(), 74u);
  // The 67 columns of the banker tail, and the players below the first.
  const auto road = big_road(shoe);
  // Six Bankers fill column 0, and the other 66 turn right along row 5 into columns 1 to 66. That
  // makes 67 columns, and the Players start down column 1.
  EXPECT_EQ(road.size(), 67u);
  EXPECT_EQ(road[1][1], "PN0");
}

TEST(EvoRoads, HistoryEntriesAreReadStrictly) {
  struct Case {
    std::string json;
    bool accepted;
  } cases[] = {
      {R"({"winner":"Player","playerScore":8,"bankerScore":2})", true},
      {R"({"winner":"Player","natural":true,"playerScore":8,"bankerScore":2,"playerPair":true,"bankerPair":false,"x":1})", true},
      {R"({"winner":"Player","bankerScore":2})", false},
      {R"({"winner":"Player","playerScore":8.5,"bankerScore":2})", false},
      {R"({"winner":"Player","playerScore":256,"bankerScore":2})", false},
      {R"({"winner":"Player","playerScore":-1,"bankerScore":2})", false},
      {R"({"winner":"Player","playerScore":8,"bankerScore":2,"natural":null})", false},
      {R"({"winner":"Player","playerScore":8,"bankerScore":2,"playerPair":1})", false},
      {R"({"winner":5,"playerScore":8,"bankerScore":2})", false},
      {R"(["Banker",false,1,9])", true},
      {R"(["Banker",false,1,9,false,true])", true},
      {R"(["Banker",false,1])", false},
      {R"(["Banker",false,1,9,false,true,1])", false},
      {R"(["Banker",null,1,9])", false},
      {R"("Banker")", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(read_history_entry(*sorn::json::parse_value(c.json)).has_value(), c.accepted) << c.json;
  auto pair = read_history_entry(*sorn::json::parse_value(R"(["Banker",false,1,9,false,true])"));
  // With the last array slot true, the entry's pair letter is 'B'.
  EXPECT_EQ(pair->pair_letter(), 'B');
}

// A UDP socket on a free loopback port that takes one datagram.
class UdpProbe {
 public:
  // Port 0 lets the system choose a free port, and port() reads it back.
  UdpProbe() : socket_(io_, {boost::asio::ip::make_address_v4("127.0.0.1"), 0}) {}
  std::uint16_t port() const { return socket_.local_endpoint().port(); }
  std::optional<std::string> receive(std::chrono::milliseconds limit) {
    std::array<char, 2048> buffer{};
    std::optional<std::string> out;
    // The handler writes into locals captured by reference. This is sound only because run_for
    // returns before receive does.
    socket_.async_receive(boost::asio::buffer(buffer), [&](boost::system::error_code ec, std::size_t n) {
      if (!ec) out.emplace(buffer.data(), n);
    });
    // If nothing arrives within the limit, out stays empty.
    io_.run_for(limit);
    return out;
  }

 private:
  boost::asio::io_context io_;
  boost::asio::ip::udp::socket socket_;
};

std::string history_json(std::string_view notation) {
  std::string out = "[";
  for (const auto& e : entries(notation)) {
    if (out.size() > 1) out += ',';
    // The scores are fixed at 1 and 2, since only winner and pairs feed the roads.
    out += R"({"winner":")" + e.winner + R"(","playerScore":1,"bankerScore":2,"playerPair":)" +
           (e.player_pair ? "true" : "false") + R"(,"bankerPair":)" + (e.banker_pair ? "true" : "false") + "}";
  }
  return out + "]";
}

TEST(EvoShoeFrame, TheExampleShoeIsSignalledKeptAndSent) {
  EvoHarness h;
  UdpProbe probe;
  h.set_options(R"({"udp_enabled":true,"udp_port":)" + std::to_string(probe.port()) + "}");
  sorn_test::LogCapture logs("info");
  auto outcome = h.feed(R"({"type":"baccarat.encodedShoeState","args":{"tableId":"T1","history_v2":)" +
                        history_json(kExample) + R"(,"stats":{"gameCount":14,"playerWins":3,"bankerWins":8,"ties":3,)"
                        R"("playerPairs":1,"bankerPairs":4294967297}}})");
  ASSERT_TRUE(outcome);

  // quoted turns road_text notation back into nested JSON string arrays for the expected messages.
  auto quoted = [](std::string_view road) {
    std::string out = "[[\"";
    for (char c : road) out += c == ',' ? std::string("\",\"") : c == '|' ? std::string("\"],[\"") : std::string(1, c);
    return out + "\"]]";
  };
  const std::string shoe_message = R"({"bead_plate":)" + quoted(kExampleBeadPlate) + R"(,"big_road":)" +
                                   quoted(kExampleBigRoad) +
                                   R"(,"shoe":"TPPTTBBBBBBBPB","stype":"shoe","table_id":"T1"})";
  EXPECT_EQ(h.signals(), Texts{shoe_message});
  // The datagram carries only stype, table_id and shoe, in that order.
  EXPECT_EQ(probe.receive(std::chrono::seconds(5)), R"({"stype":"shoe","table_id":"T1","shoe":"TPPTTBBBBBBBPB"})");

  const std::string snapshot = R"({"bead_plate":)" + quoted(kExampleBeadPlate) + R"(,"big_road":)" +
                               quoted(kExampleBigRoad) + R"(,"seq":0,"shoe":"TPPTTBBBBBBBPB"})";
  EXPECT_EQ(details_text(outcome), R"({"data":)" + snapshot +
                                       R"(,"filter":"statistic","seq":0,"signal_type":"baccarat.encodedShoeState",)"
                                       R"("statistic_snapshot":{"T1":)" + snapshot + R"(},"table_id":"T1"})");
  // The logged history_count is the number of entries, while the P/B/T totals come from stats.
  EXPECT_EQ(logs.count("[Evo] encodedShoeState received: table=T1, history_count=14"), 1u);
  EXPECT_EQ(logs.count("[Evo] encodedShoeState ShoeSummary: table=T1, total=14, P=3, B=8, T=3"), 1u);
  EXPECT_EQ(logs.count("[Evo] encodedShoeState Statistic updated: table=T1, shoe_len=14, bigRoad_cols=4, "
                       "beadPlate_cols=3"),
            1u);
  auto summary = h.evo().shoe_summaries().get("T1");
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->banker_pair_counter, 1);

  // A client connecting later gets the shoe after the greeting.
  auto late = broadcast_test::TestClient::connect(h.port(), {});
  ASSERT_TRUE(late);
  // The two reads skip the table list and strategy_info, and the kept shoe follows them.
  late->read_text();
  late->read_text();
  EXPECT_EQ(late->read_text(), shoe_message);

  // An empty history: stored empty, nothing sent, the kept shoe stays.
  auto empty = h.feed(R"({"type":"baccarat.encodedShoeState","args":{"tableId":"T1","history_v2":[],"stats":{}}})");
  EXPECT_EQ(empty->details.at("data").at("shoe"), "");
  EXPECT_EQ(h.signals(), Texts{});
  EXPECT_FALSE(probe.receive(std::chrono::milliseconds(200)));
  // The empty stats reset the summary to its default value.
  EXPECT_EQ(*h.evo().shoe_summaries().get("T1"), sorn_lib::analyzer::strategy::ShoeSummary{});
  auto third = broadcast_test::TestClient::connect(h.port(), {});
  ASSERT_TRUE(third);
  third->read_text();
  third->read_text();
  // The broadcast shoe is still the earlier one, so a late client gets shoe_message and not the
  // empty shoe.
  EXPECT_EQ(third->read_text(), shoe_message);

  // A missing tableId, a missing history_v2 or a history_v2 that is an object all yield no result.
  for (std::string args : {R"({"history_v2":[]})", R"({"tableId":"T1"})", R"({"tableId":"T1","history_v2":{}})"})
    EXPECT_FALSE(h.feed(R"({"type":"baccarat.encodedShoeState","args":)" + args + "}")) << args;
}

// Waits (bounded) for a log line that starts with `prefix`.
bool wait_for_prefix(const sorn_test::LogCapture& logs, std::string_view prefix) {
  // The 500 polls, 10 ms apart, bound the wait at about five seconds, so the resolver has time to
  // fail.
  for (int i = 0; i < 500; ++i) {
    for (const auto& line : logs.lines())
      if (line.message.starts_with(prefix)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(EvoShoeFrame, AFailedDatagramIsOnlyLogged) {
  EvoHarness h({.broadcast = false});
  h.set_options(R"({"udp_enabled":true,"udp_target_host":"no such host.invalid"})");
  sorn_test::LogCapture logs("warn");
  auto outcome = h.feed(R"({"type":"baccarat.encodedShoeState","args":{"tableId":"T1","history_v2":[["Tie",false,1,1]]}})");
  // A host that cannot be resolved does not stop the frame from producing its result. The send
  // failure is logged later, which is why the check polls.
  EXPECT_TRUE(outcome);
  EXPECT_TRUE(wait_for_prefix(logs, "[Evo] UDP send failed (encodedShoeState): table=T1, error=Send error: "));
}

TEST(EvoShoeFrame, StatisticsCommands) {
  EvoHarness h({.broadcast = false});
  h.feed(R"({"type":"baccarat.encodedShoeState","args":{"tableId":"T1","history_v2":[["Tie",false,1,1]]}})");
  // Without stats no summary is kept, but the statistic is still stored.
  EXPECT_FALSE(h.evo().shoe_summaries().get("T1")) << "no stats, no summary";
  // A single Tie leaves the big road empty and puts one G cell in the bead plate.
  EXPECT_EQ(sorn::json::to_text(*h.evo().execute_command("get_table_statistic", boost::json::value{{"table_id", "T1"}})),
            R"({"statistic":{"bead_plate":[["GN0","---","---","---","---","---"]],"big_road":[],"seq":0,"shoe":"T"},)"
            R"("success":true,"table_id":"T1"})");
  // An unknown table returns success false with a null statistic.
  EXPECT_EQ(sorn::json::to_text(*h.evo().execute_command("get_table_statistic", boost::json::value{{"table_id", "T2"}})),
            R"({"statistic":null,"success":false,"table_id":"T2"})");
  EXPECT_EQ(h.evo().execute_command("get_statistic_data", nullptr)->at("statistic").as_object().size(), 1u);
  EXPECT_EQ(sorn::json::to_text(*h.evo().execute_command("clear_statistic", nullptr)),
            R"({"message":"All statistic data cleared","success":true})");
  EXPECT_EQ(sorn::json::to_text(*h.evo().execute_command("get_statistic_data", nullptr)),
            R"({"statistic":{},"success":true})");
}

}  // namespace
}  // namespace evo_test
