// The three HTTP responses: balance, table name file, user ids in URLs.
#include "prog_harness.hpp"

#include "sorn/src/prog/url_query.hpp"

#include "fixtures/log_capture.hpp"

#include <gtest/gtest.h>

namespace prog_test {
namespace {

using sorn_lib::analyzer::strategy::PayloadData;
constexpr std::string_view kBalanceUrl = "https://games.test/api/wallet/balance?userId=7";

TEST(ProgHttp, BalanceFormsAndTheirMessages) {
  struct Case {
    std::string body;
    std::optional<std::string> balance;  // the compact number, none when refused
    Texts debug;
  } cases[] = {
      {R"({"balance":1234})", "1234.0", {}},
      {R"({"data":{"balance":"1,234.5"}})", std::nullopt, {}},
      {R"({"result":{"balance":" 99.5 "}})", "99.5", {}},
      {R"({"data":{},"result":{"balance":5}})", "5.0", {}},
      {R"({"balance":"+7"})", "7.0", {}},
      {R"({"balance":"-7"})", "-7.0", {}},
      {R"({"balance":"+-5"})", std::nullopt, {}},
      {R"({"balance":"++5"})", std::nullopt, {}},
      {R"({"balance":"NaN"})", std::nullopt, {}},
      {R"({"balance":" inf"})", std::nullopt, {}},
      {R"({"balance":true})", std::nullopt, {"[Prog] Invalid or missing balance value"}},
      {R"([1,2])", std::nullopt, {"[Prog] Invalid or missing balance value"}},
      {"not json", std::nullopt, {}},
  };
  ProgHarness h;
  for (const auto& c : cases) {
    sorn_test::LogCapture logs("debug");
    const auto outcome = h.http("balance", kBalanceUrl, c.body);
    auto lines = logs.messages(kTarget);
    lines.erase(lines.begin());  // the call line
    EXPECT_EQ(lines, c.debug) << c.body;
    if (!c.balance) {
      EXPECT_FALSE(outcome) << c.body;
      EXPECT_EQ(h.signals(), Texts{}) << c.body;
      continue;
    }
    ASSERT_TRUE(outcome) << c.body;
    EXPECT_EQ(details_text(outcome), R"({"balance":)" + *c.balance + R"(,"filter":"balance"})");
    EXPECT_EQ(outcome->content_length, c.body.size());
    EXPECT_EQ(outcome->url, kBalanceUrl);
    EXPECT_EQ(h.signals(), Texts{R"({"balance":)" + *c.balance + R"(,"stype":"balance"})"});
  }
}

TEST(ProgHttp, BalanceIsKeptWhileBroadcastingIsOnEvenWithoutAServer) {
  for (bool enabled : {true, false}) {
    ProgHarness h({.broadcast = false});
    if (!enabled) h.set_options(R"({"ws_broadcast_enabled":false})");
    EXPECT_TRUE(h.http("balance", kBalanceUrl, R"({"balance":10})"));
    const auto port = broadcast_test::free_port();
    h.set_options(R"({"ws_broadcast_enabled":false})");
    h.set_options(R"({"ws_broadcast_port":)" + std::to_string(port) + "}");
    h.set_options(R"({"ws_broadcast_enabled":true})");
    auto client = broadcast_test::TestClient::connect_when_listening(port);
    ASSERT_TRUE(client);
    EXPECT_EQ(client->read_text(), kEmptyList);
    h.prog().broadcast_server()->broadcast(std::string("mark"));
    EXPECT_EQ(client->read_text(), enabled ? R"({"balance":10.0,"stype":"balance"})" : "mark");
  }
}

TEST(ProgHttp, TableNameFileKeepsBaccaratTablesAndAlwaysPublishes) {
  ProgHarness h;
  const std::string body =
      R"({"game":{"BACCARAT_1":"Baccarat 1","BACCARAT_AB":"x","SPEED_BACCARAT_C":5,"baccarat_2":"y",)"
      R"("LIGHTNING_BACCARAT_1":"z"},"other":1})";
  sorn_test::LogCapture logs("debug");
  const auto outcome = h.http("table_name", "https://games.test/table_name.json", body);
  EXPECT_EQ(details_text(outcome),
            R"({"filter":"table_name","game":{"BACCARAT_1":"Baccarat 1","SPEED_BACCARAT_C":5},"table_count":2,)"
            R"("tables":[{"active":false,"key":"BACCARAT_1","name":"Baccarat 1","table_id":null},)"
            R"({"active":false,"key":"SPEED_BACCARAT_C","name":"","table_id":null}]})");
  EXPECT_EQ(outcome->content_length, body.size());
  EXPECT_EQ(logs.lines_with("[Prog] Table name filtered").front(), "[Prog] Table name filtered: 5 -> 2 items");
  EXPECT_EQ(logs.count("[Prog] Table registry initialized with 2 tables"), 1u);
  EXPECT_EQ(h.signals(), Texts{std::string(kEmptyList)});

  // Without "game": the registry stays, the list is published all the same.
  h.feed(R"({"tableconfig":{"table_name":"BACCARAT_1","tableId":"t1"}})");
  h.signals();
  EXPECT_EQ(details_text(h.http("table_name", "https://games.test/table_name.json", R"({"x":1})")),
            R"({"filter":"table_name","game":null,"table_count":0,)"
            R"("tables":[{"active":true,"key":"BACCARAT_1","name":"Baccarat 1","table_id":"t1"},)"
            R"({"active":false,"key":"SPEED_BACCARAT_C","name":"","table_id":null}]})");
  EXPECT_EQ(h.signals(), Texts{R"({"stype":"table_list","tables":[{"tid":"t1","title":"Baccarat 1"}]})"});
}

TEST(ProgHttp, UrlQueryValueReadsTheFirstQueryOnly) {
  struct Case {
    std::string url, name;
    std::optional<std::string> value;
  } cases[] = {
      {"https://h/p?userId=42&JSESSIONID=abc", "JSESSIONID", "abc"},
      {"https://h/p?a=1?userId=7", "userId", std::nullopt},
      {"https://h/p?userId=7=8", "userId", "7"},
      {"https://h/p?userid=7", "userId", std::nullopt},
      {"https://h/p?userId=7#top", "userId", "7#top"},
      {"https://h/p?flag&userId=", "userId", ""},
      {"https://h/p?userId=%41", "userId", "%41"},
      {"https://h/p?userId=1&userId=2", "userId", "1"},
      {"https://h/userId=7", "userId", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(sorn_lib::prog::url_query_value(c.url, c.name), c.value) << c.url;
}

TEST(ProgHttp, UserIdsAreStoredOnceAndTheSessionIdNeverLogged) {
  ProgHarness h({.broadcast = false});
  sorn_test::LogCapture logs("trace");
  const auto first = h.http("user_info", "https://h/lobby?userId=42&JSESSIONID=secret-1", "ignored");
  ASSERT_TRUE(first);
  EXPECT_EQ(details_text(first), R"({"filter":"user_info"})");
  EXPECT_EQ(first->content_length, 0u);
  EXPECT_FALSE(h.http("user_info", "https://h/lobby?userId=43&JSESSIONID=secret-2", "ignored"));
  EXPECT_EQ(h.prog().user_id(), "42");
  EXPECT_EQ(h.prog().jsessionid(), "secret-1");
  EXPECT_EQ(logs.messages(kTarget),
            (Texts{"[Prog] parse_http called - filter: user_info, url: https://h/lobby?userId=42&JSESSIONID=***",
                   "[Prog] Extracted userId from HTTP URL: 42", "[Prog] Extracted JSESSIONID from HTTP URL: ***",
                   "[Prog] parse_http called - filter: user_info, url: https://h/lobby?userId=43&JSESSIONID=***"}));

  // Each id on its own: a later URL can still bring the other one.
  ProgHarness g({.broadcast = false});
  EXPECT_TRUE(g.http("user_info", "https://h/a?userId=1", ""));
  EXPECT_TRUE(g.http("user_info", "https://h/a?x=1&JSESSIONID=s", ""));
  EXPECT_EQ(g.prog().jsessionid(), "s");
}

// Matching, both parse operations and the shared filter line at trace level.
TEST(ProgHttp, TheSessionIdReachesNoLogLine) {
  ProgHarness h({.broadcast = false});
  sorn_test::LogCapture logs("trace");
  const std::string page = "https://h/lobby?userId=9&JSESSIONID=top-secret-id";
  const std::string socket = "wss://h/ws/lobby?JSESSIONID=top-secret-id&multiTable=true";
  ASSERT_EQ(h.prog().match_http_filter(page)->name, "user_info");
  ASSERT_EQ(h.prog().match_ws_filter(socket)->name, "multitable");
  EXPECT_TRUE(h.prog().parse_http("user_info", page, PayloadData::from_text("{}")));
  h.prog().parse_ws("multitable", socket, PayloadData::from_text(R"({"game":{"table":"T","id":"g"}})"));
  h.prog().parse_ws("multitable", socket, PayloadData::from_text(R"({"unknownword":{}})"));
  EXPECT_EQ(h.prog().jsessionid(), "top-secret-id");
  const auto lines = logs.lines();
  EXPECT_GE(lines.size(), 6u);
  for (const auto& line : lines) EXPECT_EQ(line.message.find("top-secret-id"), std::string::npos) << line.message;
  EXPECT_EQ(logs.lines_with("JSESSIONID=***").size(), 5u);
}

TEST(ProgHttp, BinaryBodiesAndUnknownFiltersGiveNothing) {
  ProgHarness h({.broadcast = false});
  sorn_test::LogCapture logs("debug");
  const PayloadData bytes(PayloadData::Binary{{'{', '}'}});
  EXPECT_FALSE(h.prog().parse_http("balance", kBalanceUrl, bytes));
  EXPECT_FALSE(h.prog().parse_http("table_name", "https://h/table_name.json", bytes));
  EXPECT_TRUE(h.prog().parse_http("user_info", "https://h/?userId=1", bytes));
  EXPECT_FALSE(h.prog().parse_http("other", kBalanceUrl, bytes));
  EXPECT_EQ(logs.count("[Prog] Skipping binary data (2 bytes) for HTTP"), 2u);
  EXPECT_EQ(logs.count("[Prog] Unknown HTTP filter: other"), 1u);
}

TEST(ProgHttp, FiltersMatchInListOrder) {
  ProgHarness h({.broadcast = false});
  auto& prog = h.prog();
  EXPECT_EQ(prog.match_http_filter("https://h/api/wallet/balance?userId=7")->name, "balance");
  EXPECT_EQ(prog.match_http_filter("https://h/cdn/table_name.json")->name, "table_name");
  EXPECT_EQ(prog.match_http_filter("https://h/lobby?userId=7")->name, "user_info");
  EXPECT_FALSE(prog.match_http_filter("https://h/lobby"));
  for (auto url : {"wss://h/game", "wss://h/x?multiTable=true", "wss://h/x?JSESSIONID=a", "wss://h/game\\x"})
    EXPECT_EQ(prog.match_ws_filter(url)->name, "multitable") << url;
  EXPECT_FALSE(prog.match_ws_filter("wss://h/lobby?multitable=true"));
}

}  // namespace
}  // namespace prog_test
