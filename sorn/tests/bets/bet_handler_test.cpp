// The bet handler against a scripted page: every answer it can give, what
// the page is sent, and the running chip totals.
#include "fake_bet_page.hpp"
#include "fixtures/log_capture.hpp"
#include "sorn/src/evo/bet_handler.hpp"

#include "common/async/runtime.hpp"

#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace bets_test {
namespace {

using namespace sorn_lib::evo;
using sorn_lib::cdp::CdpClientError;
namespace json = boost::json;

constexpr std::string_view kEvo = "sorn_lib::analyzer::strategy::evo";
constexpr std::string_view kBet = R"({"tableId":"T1","gameId":"G1","gameNo":"7","balance":50000,"player":1000})";

class BetHandlerTest : public ::testing::Test {
 protected:
  std::string handle(std::string_view request) {
    return runtime.block_on(handler.handle(json::parse(request)));
  }
  const ChipTotals* totals(std::string table, std::string game) { return handler.chips().find({table, game}); }
  std::string totals_text(std::string table, std::string game) {
    const auto* record = totals(std::move(table), std::move(game));
    return record ? describe_chips(*record) : "none";
  }

  sorn::async::Runtime runtime{2};
  std::shared_ptr<FakeBetPage> page = std::make_shared<FakeBetPage>();
  BetHandler handler{page};
};

std::string failure(std::string_view error, std::string_view table = "T1", std::string_view game = "G1") {
  return R"({"error":")" + std::string(error) + R"(","game_id":")" + std::string(game) +
         R"(","stype":"bet_result","success":false,"table_id":")" + std::string(table) + R"("})";
}

struct AnswerCase {
  std::string name;
  std::string request;
  std::function<void(FakeBetPage&)> setup;
  std::string result;
  std::size_t sent;  // messages that reached the page
  std::string log;   // one line of the handler's log that tells the outcome
};

// In the order of the failure table: request checks, then the page socket,
// the connection, evaluation errors, the page's verdicts, success.
TEST_F(BetHandlerTest, AnswersEveryRequestWithExactlyOneResult) {
  const auto none = [](FakeBetPage&) {};
  const std::vector<AnswerCase> cases{
      {"no table id", R"({"gameId":"G1","player":1000})", none, failure("missing tableId", ""), 0,
       "[Evo] Bet failed: missing tableId"},
      {"table id a number", R"({"tableId":5,"gameId":"G1","player":1000})", none, failure("missing tableId", ""), 0,
       "[Evo] Bet failed: missing tableId"},
      {"request an array", R"([{"tableId":"T1"}])", none, failure("missing tableId", "", ""), 0,
       "[Evo] Bet failed: missing tableId"},
      {"request a text", R"("T1")", none, failure("missing tableId", "", ""), 0, "[Evo] Bet failed: missing tableId"},
      {"no game id", R"({"tableId":"T1","gameId":"","player":1000})", none, failure("missing gameId", "T1", ""), 0,
       "[Evo] Bet failed: missing gameId"},
      {"no amount", R"({"tableId":"T1","gameId":"G1"})", none, failure("no valid bet amounts"), 0,
       "[Evo] Bet failed: no valid bet amounts"},
      {"amounts zero, fractional, a text, a string number, negative",
       R"({"tableId":"T1","gameId":"G1","player":0,"banker":1000.0,"tie":"500","playerPair":1e3,"bankerPair":-500})",
       none, failure("no valid bet amounts"), 0, "[Evo] Bet failed: no valid bet amounts"},
      {"an amount past 64 bits", R"({"tableId":"T1","gameId":"G1","player":18446744073709551615})", none,
       failure("no valid bet amounts"), 0, "[Evo] Bet failed: no valid bet amounts"},
      {"UNDO in capitals is a bet", R"({"tableId":"T1","gameId":"G1","action":"UNDO","undoBetType":"player","undoAmount":5})",
       none, failure("no valid bet amounts"), 0, "[Evo] Bet failed: no valid bet amounts"},
      {"undo without type", R"({"tableId":"T1","gameId":"G1","action":"undo","undoAmount":5})", none,
       failure("missing undoBetType or undoAmount"), 0, "[Evo] Bet failed: missing undoBetType or undoAmount"},
      {"undo with empty type", R"({"tableId":"T1","gameId":"G1","action":"undo","undoBetType":"","undoAmount":5})",
       none, failure("missing undoBetType or undoAmount"), 0, "[Evo] Bet failed: missing undoBetType or undoAmount"},
      {"undo of zero", R"({"tableId":"T1","gameId":"G1","action":"undo","undoBetType":"tie","undoAmount":0})", none,
       failure("missing undoBetType or undoAmount"), 0, "[Evo] Bet failed: missing undoBetType or undoAmount"},
      {"undo of -5", R"({"tableId":"T1","gameId":"G1","action":"undo","undoBetType":"tie","undoAmount":-5})", none,
       failure("missing undoBetType or undoAmount"), 0, "[Evo] Bet failed: missing undoBetType or undoAmount"},
      {"undo of 2.5", R"({"tableId":"T1","gameId":"G1","action":"undo","undoBetType":"tie","undoAmount":2.5})", none,
       failure("missing undoBetType or undoAmount"), 0, "[Evo] Bet failed: missing undoBetType or undoAmount"},
      {"undo of a text", R"({"tableId":"T1","gameId":"G1","action":"undo","undoBetType":"tie","undoAmount":"3"})",
       none, failure("missing undoBetType or undoAmount"), 0, "[Evo] Bet failed: missing undoBetType or undoAmount"},
      {"no open socket", std::string(kBet), [](FakeBetPage& p) { p.set_sockets({}); },
       failure("no active multitable WS instance"), 0, "[Evo] Bet failed: no active multitable WS instance"},
      {"only sockets of other filters", std::string(kBet),
       [](FakeBetPage& p) { p.set_sockets({open_socket("r9", "page-1", "default")}); },
       failure("no active multitable WS instance"), 0, "[Evo] Bet failed: no active multitable WS instance"},
      {"browser not connected", std::string(kBet), [](FakeBetPage& p) { p.set_connected(false); },
       failure("CDP manager not connected"), 0, "[Evo] Bet failed: CDP manager not connected"},
      {"no session for msg1's target", std::string(kBet),
       [](FakeBetPage& p) { p.script({CdpClientError::send("No session for target: page-1")}); },
       failure("Send failed: No session for target: page-1"), 1,
       "[Evo] Bet msg1 CDP evaluate failed: Send failed: No session for target: page-1"},
      {"msg1b times out", std::string(kBet),
       [](FakeBetPage& p) { p.script({accepted(), CdpClientError::timeout()}); }, failure("Request timeout"), 2,
       "[Evo] Bet msg1b CDP evaluate failed: Request timeout"},
      {"connection closed before msg2", std::string(kBet),
       [](FakeBetPage& p) { p.script({accepted(), accepted(), CdpClientError::connection_closed()}); },
       failure("Connection closed"), 3, "[Evo] Bet msg2 CDP evaluate failed: Connection closed"},
      {"page has no such socket", std::string(kBet), [](FakeBetPage& p) { p.script({refused("NOT_FOUND")}); },
       failure("NOT_FOUND"), 1, "[Evo] Bet msg1 send result: success=false"},
      {"page socket closed", std::string(kBet), [](FakeBetPage& p) { p.script({refused("NOT_OPEN")}); },
       failure("NOT_OPEN"), 1, "[Evo] Bet msg1 send result: success=false"},
      {"script threw", std::string(kBet),
       [](FakeBetPage& p) {
         p.script({json::parse(R"({"result":{"type":"object","subtype":"error"},"exceptionDetails":{}})")});
       },
       failure("unknown"), 1, "[Evo] Bet msg1 send result: success=false"},
      {"DevTools error reply", std::string(kBet), [](FakeBetPage& p) { p.script({json::value(nullptr)}); },
       failure("unknown"), 1, "[Evo] Bet msg1 send result: success=false"},
      {"success not a boolean", std::string(kBet),
       [](FakeBetPage& p) { p.script({page_answer(R"({"success":"true"})")}); }, failure("unknown"), 1,
       "[Evo] Bet msg1 send result: success=false"},
      {"setChips refused", std::string(kBet), [](FakeBetPage& p) { p.script({accepted(), refused("NOT_OPEN")}); },
       failure("setChips failed: NOT_OPEN"), 2, "[Evo] Bet msg1b (setChips) send result: success=false"},
      {"setChips refused without reason", std::string(kBet),
       [](FakeBetPage& p) { p.script({accepted(), page_answer(R"({"success":false})")}); },
       failure("setChips failed: unknown"), 2, "[Evo] Bet msg1b (setChips) send result: success=false"},
      {"chip log refused", std::string(kBet),
       [](FakeBetPage& p) { p.script({accepted(), accepted(), refused("SEND_FAILED")}); },
       R"({"game_id":"G1","stype":"bet_result","success":false,"table_id":"T1"})", 3,
       "[Evo] Bet msg2 send result: success=false"},
      {"all three accepted", std::string(kBet), none,
       R"({"game_id":"G1","stype":"bet_result","success":true,"table_id":"T1"})", 3,
       "[Evo] Bet msg2 send result: success=true"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    page = std::make_shared<FakeBetPage>();
    BetHandler fresh(page);
    c.setup(*page);
    sorn_test::LogCapture logs("info");
    EXPECT_EQ(runtime.block_on(fresh.handle(json::parse(c.request))), c.result);
    EXPECT_EQ(page->take_evaluations().size(), c.sent);
    EXPECT_EQ(logs.count(c.log), 1u) << c.log;
  }
}

TEST_F(BetHandlerTest, SendsThroughTheLatestMultitableSocketInItsOwnContext) {
  // Listed in no particular order: the one that connected last is taken.
  auto older = open_socket("r2", "page-1", "multitable");
  auto latest = open_socket("r'1\\\n", "frame-9", "multitable", 42);
  page->set_sockets({open_socket("r0", "page-1", "default"), older, latest, open_socket("r3", "page-2", "default")});
  EXPECT_EQ(handle(kBet), R"({"game_id":"G1","stype":"bet_result","success":true,"table_id":"T1"})");
  const auto sent = page->take_evaluations();
  ASSERT_EQ(sent.size(), 3u);
  for (const auto& evaluation : sent) {
    EXPECT_EQ(evaluation.target_id, "frame-9");
    EXPECT_EQ(evaluation.context_id, std::optional<std::int64_t>(42));
    EXPECT_EQ(evaluation.request_id, "r'1\\\n");
  }
  EXPECT_EQ(json::parse(sent[0].message).at("type").as_string(), "baccarat.playerBetRequest");
  EXPECT_EQ(json::parse(sent[1].message).at("type").as_string(), "baccarat.setChips");
  EXPECT_EQ(json::parse(sent[2].message).at("log").at("type").as_string(), "CLIENT_BET_CHIP");
}

// The registry lists its sockets in hash order; the bet still goes to the
// one that connected last, and to the one before it once that one closed.
TEST_F(BetHandlerTest, TheRegistrysLatestConnectionTakesTheBet) {
  using sorn_lib::analyzer::websocket::WsInstanceManager;
  WsInstanceManager instances(runtime.executor());
  const auto connect = [&](std::string id, std::string filter) {
    runtime.block_on(instances.register_ws_instance(id, "page-" + id, "wss://games.test/game/multiwidget/", filter));
    runtime.block_on(instances.mark_ws_connected(id));
  };
  const auto bet_target = [&] {
    page->set_sockets(runtime.block_on(instances.get_active_ws_instances()));
    EXPECT_EQ(handle(kBet), R"({"game_id":"G1","stype":"bet_result","success":true,"table_id":"T1"})");
    const auto sent = page->take_evaluations();
    return sent.empty() ? std::string("nothing sent") : sent.front().target_id;
  };
  for (const auto* id : {"r5", "r1", "r9", "r3", "r7", "r2"}) connect(id, "multitable");
  connect("r8", "default");
  // Marked connected again: still the same connection.
  runtime.block_on(instances.mark_ws_connected("r9"));
  EXPECT_EQ(bet_target(), "page-r2");
  runtime.block_on(instances.mark_ws_closed("r2"));
  EXPECT_EQ(bet_target(), "page-r7");
  // The same request id registered anew is a new connection.
  connect("r5", "multitable");
  EXPECT_EQ(bet_target(), "page-r5");
}

// What one accepted request sent: the bet request's chips, setChips' chips
// and the chip log's bets and code.
struct Sent {
  std::string request_action;
  std::string set_chips;
  std::string log_bets;
  std::string log_code;
};

Sent sent_of(const std::vector<Evaluation>& evaluations) {
  if (evaluations.size() != 3) return {"sent " + std::to_string(evaluations.size()), "", "", ""};
  const json::value request = json::parse(evaluations[0].message);
  const json::value chips = json::parse(evaluations[1].message);
  const json::value log = json::parse(evaluations[2].message).at("log").at("value");
  const auto* set_chips = chips.at("args").as_object().if_contains("chips");
  return {json::serialize(request.at("args").at("action")),
          set_chips ? json::serialize(*set_chips) : std::string(chips.at("type").as_string()),
          json::serialize(log.at("bets")), json::serialize(log.at("code"))};
}

TEST_F(BetHandlerTest, KeepsRunningTotalsPerTableGameAndPurgesOnANewGame) {
  handle(R"({"tableId":"T1","gameId":"G1","gameNo":"7","balance":50000,"player":1000})");
  auto sent = sent_of(page->take_evaluations());
  EXPECT_EQ(sent.request_action, R"({"chips":{"Player":1000},"name":"Chips"})");
  EXPECT_EQ(sent.set_chips, R"({"Player":1000})");
  EXPECT_EQ(sent.log_bets, R"({"Player":1000})");

  handle(R"({"tableId":"T1","gameId":"G1","player":500,"tie":100})");
  sent = sent_of(page->take_evaluations());
  EXPECT_EQ(sent.request_action, R"({"chips":{"Player":500,"Tie":100},"name":"Chips"})");
  EXPECT_EQ(sent.set_chips, R"({"Player":1500,"Tie":100})");  // the game's totals, not this bet alone
  EXPECT_EQ(sent.log_bets, R"({"Player":500,"Tie":100})");
  EXPECT_EQ(totals_text("T1", "G1"), "{Player: 1500, Tie: 100}");

  // Undo: the type as sent names the chip code; any other spelling undoes Player.
  handle(R"({"tableId":"T1","gameId":"G1","action":"undo","undoBetType":"PLAYER","undoAmount":300})");
  sent = sent_of(page->take_evaluations());
  EXPECT_EQ(sent.request_action, R"({"name":"Undo"})");
  EXPECT_EQ(sent.set_chips, "baccarat.undo");
  EXPECT_EQ(sent.log_bets, R"({"Player":1200,"Tie":100})");
  EXPECT_EQ(sent.log_code, R"({"BAC_Player":-300})");
  EXPECT_EQ(totals_text("T1", "G1"), "{Player: 1200, Tie: 100}");

  handle(R"({"tableId":"T2","gameId":"G1","banker":50})");
  handle(R"({"tableId":"T1","gameId":"G1","action":"undo","undoBetType":"player","undoAmount":1500})");
  EXPECT_EQ(totals_text("T1", "G1"), "{Tie: 100}");  // at or below zero the spot is gone

  handle(R"({"tableId":"T1","gameId":"G2","tie":5})");
  EXPECT_EQ(totals_text("T1", "G1"), "none");
  EXPECT_EQ(totals_text("T1", "G2"), "{Tie: 5}");
  EXPECT_EQ(totals_text("T2", "G1"), "{Banker: 50}");  // other tables keep theirs

  // An undo of a game without totals creates none and still sends all three.
  page->take_evaluations();
  EXPECT_EQ(handle(R"({"tableId":"T3","gameId":"G9","action":"undo","undoBetType":"tie","undoAmount":10})"),
            R"({"game_id":"G9","stype":"bet_result","success":true,"table_id":"T3"})");
  sent = sent_of(page->take_evaluations());
  EXPECT_EQ(sent.log_bets, "{}");
  EXPECT_EQ(sent.log_code, R"({"BAC_Tie":-10})");
  EXPECT_EQ(totals(std::string("T3"), std::string("G9")), nullptr);
}

TEST_F(BetHandlerTest, ChipLogTakesGameNumberAndBalanceOnlyWhenTyped) {
  const std::vector<std::tuple<std::string, std::string, std::string>> cases{
      {R"("gameNo":"7","balance":50000)", "7", "50000"},
      {R"("gameNo":7,"balance":"50000")", "", "0"},
      {R"("balance":50000.5)", "", "0"},
  };
  for (const auto& [members, game_time, balance] : cases) {
    SCOPED_TRACE(members);
    handle(R"({"tableId":"T1","gameId":"G1","player":10,)" + members + "}");
    const auto sent = page->take_evaluations();
    ASSERT_EQ(sent.size(), 3u);
    const json::value log = json::parse(sent[2].message).at("log").at("value");
    EXPECT_EQ(log.at("gameTime"), json::value(game_time));
    EXPECT_EQ(json::serialize(log.at("balance")), balance);
  }
}

TEST_F(BetHandlerTest, TotalsChangeOnlyOnceThePageTookTheBetRequest) {
  handle(R"({"tableId":"T1","gameId":"G1","player":1000})");
  const std::string more = R"({"tableId":"T1","gameId":"G1","player":500})";
  const std::vector<std::pair<std::string, std::function<void()>>> refusals{
      {"no socket", [&] { page->set_sockets({}); }},
      {"not connected", [&] { page->set_connected(false); }},
      {"msg1 timed out", [&] { page->script({CdpClientError::timeout()}); }},
      {"msg1 refused", [&] { page->script({refused("NOT_FOUND")}); }},
  };
  for (const auto& [name, refuse] : refusals) {
    SCOPED_TRACE(name);
    refuse();
    EXPECT_NE(handle(more).find(R"("success":false)"), std::string::npos);
    EXPECT_EQ(totals_text("T1", "G1"), "{Player: 1000}");
    page->set_sockets({open_socket("r1", "page-1", "multitable")});
    page->set_connected(true);
  }
  page->script({refused("NOT_FOUND")});
  handle(R"({"tableId":"T1","gameId":"G1","action":"undo","undoBetType":"player","undoAmount":400})");
  EXPECT_EQ(totals_text("T1", "G1"), "{Player: 1000}");

  // Once the bet request is in, the page holds the chips whatever follows.
  page->script({accepted(), refused("NOT_OPEN")});
  EXPECT_EQ(handle(more), failure("setChips failed: NOT_OPEN"));
  EXPECT_EQ(totals_text("T1", "G1"), "{Player: 1500}");

  // A rejected request has still purged its table's other games.
  EXPECT_EQ(handle(R"({"tableId":"T1","gameId":"G2"})"), failure("no valid bet amounts", "T1", "G2"));
  EXPECT_EQ(totals_text("T1", "G1"), "none");
}

TEST_F(BetHandlerTest, RefusesTotalsPastSixtyFourBits) {
  const std::string max = std::to_string(std::numeric_limits<std::int64_t>::max());
  EXPECT_NE(handle(R"({"tableId":"T1","gameId":"G1","player":)" + max + "}").find(R"("success":true)"),
            std::string::npos);
  page->take_evaluations();
  EXPECT_EQ(handle(R"({"tableId":"T1","gameId":"G1","player":1})"), failure("bet amount overflow"));
  EXPECT_EQ(handle(R"({"tableId":"T1","gameId":"G1","banker":1,"tie":)" + max + "}"),
            failure("bet amount overflow"));
  EXPECT_TRUE(page->take_evaluations().empty());
  EXPECT_EQ(totals_text("T1", "G1"), "{Player: " + max + "}");
}

}  // namespace
}  // namespace bets_test
