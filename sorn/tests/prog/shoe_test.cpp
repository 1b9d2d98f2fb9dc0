// "statistic", "ShoeSummary" and the shuffles: what is kept, reported and
// sent to the signal clients and over UDP.
#include "prog_harness.hpp"

#include "common/json/writer.hpp"
#include "fixtures/log_capture.hpp"
#include "fixtures/udp_listener.hpp"

#include <gtest/gtest.h>

namespace prog_test {
namespace {

using sorn_test::UdpListener;

// Wraps the roads text as an escaped string under "value". pop_back drops the body's closing
// brace, so extra keys such as ,"seq":12 land inside the statistic body, and "}}" closes both
// objects.
std::string statistic_frame(std::string_view table, std::string_view roads, std::string_view extra = "") {
  boost::json::object body{{"table", table}, {"value", roads}};
  std::string text = R"({"statistic":)" + sorn::json::to_text(body);
  text.pop_back();
  return text + std::string(extra) + "}}";
}

// The bigRoad entry "bare" is not a row and is dropped, the 5 in [5,"R1"] is not a text and is
// dropped, and the "shoe" key is ignored, as the expected data shows.
constexpr std::string_view kRoads =
    R"({"bigRoad":[["B","R"],"bare"],"beadPlate":[["B","R","G","x",""],[5,"R1"]],"shoe":"ignored"})";

TEST(ProgShoe, StatisticGoesToTheClientsAndOverUdp) {
  ProgHarness h;
  UdpListener udp;
  // UDP is pointed at the local listener, and BACCARAT_1 is given the id 7001.
  h.set_options(R"({"udp_enabled":true,"udp_port":)" + std::to_string(udp.port()) + "}");
  h.register_tables(R"({"BACCARAT_1":"B1"})", {{"BACCARAT_1", "7001"}});
  // Reads the frames from registration, so the later check sees only what the statistic sends.
  h.signals();

  sorn_test::LogCapture logs("debug");
  const auto outcome = h.feed(statistic_frame("BACCARAT_1", kRoads, R"(,"seq":12)"));
  const std::string data = R"({"bead_plate":[["B","R","G","x",""],["R1"]],"big_road":[["B","R"]],"seq":12,"shoe":"PBTB"})";
  EXPECT_EQ(details_text(outcome), R"({"data":)" + data + R"(,"filter":"statistic","seq":12,"signal_type":"statistic",)" +
                                       R"("statistic_snapshot":{"BACCARAT_1":)" + data + R"(},"table_id":"BACCARAT_1"})");
  const std::string shoe =
      R"({"bead_plate":[["B","R","G","x",""],["R1"]],"big_road":[["B","R"]],"shoe":"PBTB","stype":"shoe","table_id":"7001"})";
  // Signal clients get the resolved id 7001 together with the roads. The UDP datagram keeps the
  // key BACCARAT_1 and only the shoe.
  EXPECT_EQ(h.signals(), Texts{shoe});
  const std::string datagram = R"({"stype":"shoe","table_id":"BACCARAT_1","shoe":"PBTB"})";
  EXPECT_EQ(udp.receive(), datagram);
  // The datagram is sent off the parsing path, so the log is awaited. The byte count is the
  // datagram's text length.
  EXPECT_TRUE(logs.wait_for("[Prog] UDP sent: table=BACCARAT_1, " + std::to_string(datagram.size()) +
                            " bytes to 127.0.0.1:" + std::to_string(udp.port())));
  EXPECT_EQ(logs.count("[Prog] Statistic updated: table=BACCARAT_1, seq=12, shoe_len=4, bigRoad_rows=1, beadPlate_rows=2"),
            1u);

  // A later client is greeted with the table's last shoe.
  auto late = broadcast_test::TestClient::connect(h.port(), {});
  ASSERT_TRUE(late);
  EXPECT_EQ(late->read_text(), R"({"stype":"table_list","tables":[{"tid":"7001","title":"B1"}]})");
  EXPECT_EQ(late->read_text(), shoe);

  // A lower seq still replaces; an empty shoe is kept but sends nothing.
  EXPECT_EQ(h.feed(statistic_frame("BACCARAT_1", R"({"beadPlate":[["x"]]})", R"(,"seq":3)"))
                ->details.at("statistic_snapshot").at("BACCARAT_1").at("seq"),
            3);
  EXPECT_EQ(h.signals(), Texts{});
  EXPECT_FALSE(udp.receive(30));
}

TEST(ProgShoe, UnreadableOrMissingRoadData) {
  ProgHarness h;
  sorn_test::LogCapture logs("warn");
  // A value that is not JSON gives no outcome and exactly one warning.
  EXPECT_FALSE(h.feed(statistic_frame("T", "not json")));
  EXPECT_EQ(logs.lines_with("[Prog] statistic signal: failed to parse value JSON: ").size(), 1u);
  // Without a "table" key, there is no outcome.
  EXPECT_FALSE(h.feed(R"({"statistic":{"value":"{}"}})"));
  // A value that is not a text counts as an empty object.
  EXPECT_EQ(details_text(h.feed(R"({"statistic":{"table":"T","value":{"beadPlate":[["B"]]}}})")),
            R"({"data":{"bead_plate":[],"big_road":[],"seq":0,"shoe":""},"filter":"statistic","seq":0,)"
            R"("signal_type":"statistic","statistic_snapshot":{"T":{"bead_plate":[],"big_road":[],"seq":0,"shoe":""}},)"
            R"("table_id":"T"})");
  EXPECT_EQ(h.signals(), Texts{});
}

TEST(ProgShoe, FailedDatagramsAreLoggedWithTheError) {
  ProgHarness h({.broadcast = false});
  // An unresolvable host makes each send fail, and the failure is logged with its error.
  h.set_options(R"({"udp_enabled":true,"udp_target_host":"no host here"})");
  sorn_test::LogCapture logs("warn");
  h.feed(statistic_frame("T", R"({"beadPlate":[["R"]]})"));
  // The send runs asynchronously, so the warning is awaited rather than read at once.
  ASSERT_TRUE(logs.wait_for("[Prog] UDP send failed: table=T, error=Some(\""));
}

TEST(ProgShoe, ShoeSummaryCountersAreKeptNeverSent) {
  ProgHarness h;
  // As the expected summary shows, "42" becomes 42, 20.5 becomes 0, "-3" becomes -3, "+7" becomes
  // 7, and 4294967298 (2^32+2) becomes 2. "3000000000", too large for the counter, becomes 0.
  const auto outcome = h.feed(
      R"({"ShoeSummary":{"table":"T","seq":4,"totalGames":"42","playerWinCounter":20.5,"bankerWinCounter":"-3",)"
      R"("tieCounter":"+7","playerPairCounter":4294967298,"bankerPairCounter":"3000000000"}})");
  const std::string summary = R"({"banker_pair_counter":0,"banker_win_counter":-3,"player_pair_counter":2,)"
                              R"("player_win_counter":0,"tie_counter":7,"total_games":42})";
  EXPECT_EQ(details_text(outcome), R"({"filter":"shoe_summary","seq":4,"shoe_summaries":{"T":)" + summary +
                                       R"(},"signal_type":"ShoeSummary","summary":)" + summary + R"(,"table_id":"T"})");
  // The summary only goes into the outcome details; no client frame is sent.
  EXPECT_EQ(h.signals(), Texts{});
  // One sign at most.
  const auto signs = h.feed(
      R"({"ShoeSummary":{"table":"T2","totalGames":"+-7","playerWinCounter":"-+7","bankerWinCounter":"--7",)"
      R"("tieCounter":"++7","playerPairCounter":"-7","bankerPairCounter":"+7"}})");
  ASSERT_TRUE(signs);
  EXPECT_EQ(sorn::json::to_text(signs->details.at("summary")),
            R"({"banker_pair_counter":7,"banker_win_counter":0,"player_pair_counter":-7,)"
            R"("player_win_counter":0,"tie_counter":0,"total_games":0})");
  sorn_test::LogCapture logs("warn");
  // A summary without a table gives no outcome and a warning.
  EXPECT_FALSE(h.feed(R"({"ShoeSummary":{"totalGames":1}})"));
  EXPECT_EQ(logs.messages(kTarget), Texts{"[Prog] ShoeSummary signal: failed to extract table_id from payload"});
}

TEST(ProgShoe, ShufflesAreKeptAndAnnounced) {
  ProgHarness h;
  h.register_tables(R"({"BACCARAT_1":"B1"})", {{"BACCARAT_1", "7001"}});
  h.signals();
  // Every start is announced, even a repeat for a table already shuffling.
  h.feed(R"({"startshuffling":{"table":"BACCARAT_1","seq":1}})");
  h.feed(R"({"startshuffling":{"table":"BACCARAT_1","seq":2}})");
  // A table with no config keeps its key as the id. A missing seq is reported as 0, and
  // shuffle_states holds every table seen so far.
  EXPECT_EQ(details_text(h.feed(R"({"startshuffling":{"table":"T2"}})")),
            R"({"filter":"shuffle_signal","seq":0,"shuffle_states":{"BACCARAT_1":true,"T2":true},"shuffling":true,)"
            R"("signal_type":"startshuffling","table_id":"T2"})");
  EXPECT_EQ(h.feed(R"({"endshuffling":{"table":"BACCARAT_1","seq":3}})")->details.at("shuffle_states").at("BACCARAT_1"),
            false);
  // The frames carry the resolved id 7001 for the configured table and the bare key T2 for the
  // other.
  EXPECT_EQ(h.signals(), (Texts{R"({"stype":"startshuffling","table_id":"7001"})",
                                R"({"stype":"startshuffling","table_id":"7001"})",
                                R"({"stype":"startshuffling","table_id":"T2"})",
                                R"({"stype":"endshuffling","table_id":"7001"})"}));
  sorn_test::LogCapture logs("warn");
  EXPECT_FALSE(h.feed(R"({"endshuffling":{"seq":3}})"));
  EXPECT_FALSE(h.feed(R"({"startshuffling":{}})"));
  // The warning names the signal whose payload lacked a table.
  EXPECT_EQ(logs.messages(kTarget), (Texts{"[Prog] endshuffling signal: failed to extract table_id from payload",
                                           "[Prog] startshuffling signal: failed to extract table_id from payload"}));
}

}  // namespace
}  // namespace prog_test
