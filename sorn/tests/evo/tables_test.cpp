// The lobby's table list, the page's subscriptions and the "table_list"
// signal.
#include "evo_harness.hpp"

#include "sorn/src/evo/table_registry.hpp"

#include "common/json/reader.hpp"
#include "common/json/writer.hpp"
#include "fixtures/log_capture.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace evo_test {
namespace {

using Texts = std::vector<std::string>;
// Text of the table_list signal with no active table. A lobby frame publishes it, and a newly
// started server greets with it before any subscription.
constexpr std::string_view kEmptyList = R"({"stype":"table_list","tables":[]})";

// Splices `entries` verbatim into an availableTables frame, so callers pass comma-separated JSON
// objects without the enclosing brackets.
std::string lobby(std::string_view entries) {
  return R"({"type":"widget.availableTables","args":{"availableTables":[)" + std::string(entries) + "]}}";
}

TEST(EvoTableNames, BaccaratTablesPassTheNameFilter) {
  struct Case {
    std::string name;
    bool excluded;
  } cases[] = {
      {"바카라 A", true},          {"바카라 B", true},         {"바카라 A 프리미엄", false},
      {"스피드 바카라 C", false},  {"로얄 바카라", true},      {"코리안 스피드 바카라 로얄", true},
      {"골든 바 바카라", true},    {"슈퍼 스피드 바카라", true}, {"타이 베팅", true},
      {"Baccarat", false},         {"", false},
  };
  // Streaming the name into the failure message makes a failing case identify itself, including
  // the empty name, which is expected to pass the filter.
  for (const auto& c : cases) EXPECT_EQ(sorn_lib::evo::is_excluded_table_name(c.name), c.excluded) << c.name;
}

TEST(EvoAvailableTables, TheLobbyRebuildsTheRegistry) {
  EvoHarness h;
  sorn_test::LogCapture logs("info");
  // This subscription, sent before the lobby frame, leaves no trace in the details below, so the
  // lobby frame replaces the registry rather than merging into it.
  h.feed_sent(R"({"type":"widget.subscribeTable","args":{"tableId":"OLD"}})");
  // Six entries are fed. The second "t2" replaces the first one whole, including its vtId. The
  // numeric vtId of "t1" yields null. "x" is filtered by name. The numeric tableId and the entry
  // without tableName are dropped.
  auto outcome = h.feed(lobby(R"({"tableId":"t2","tableName":"Speed B","vtId":"v2"},
      {"tableId":"t1","tableName":"Alpha","vtId":7},
      {"tableId":"t2","tableName":"Speed B2"},
      {"tableId":"x","tableName":"로얄 바카라"},
      {"tableId":5,"tableName":"Number"},
      {"tableId":"n"})"));
  // table_count is 3 while only two records are listed, because both "t2" entries count. Records
  // come ordered by key, so "t1" comes first although "t2" arrived first.
  EXPECT_EQ(details_text(outcome),
            R"({"filter":"available_tables","table_count":3,"tables":[)"
            R"({"active":false,"key":"t1","name":"Alpha","table_id":"t1","vt_id":null},)"
            R"({"active":false,"key":"t2","name":"Speed B2","table_id":"t2","vt_id":null}]})");
  // 6 entries = 3 registered ("t2" twice, "t1") + 1 filtered ("x") + 2 dropped and not counted in
  // either figure.
  EXPECT_EQ(logs.count("[Evo] availableTables: 3 tables registered, 1 filtered out (from 6 entries)"), 1u);
  // No table is active right after the lobby frame.
  EXPECT_EQ(h.signals(), Texts{std::string(kEmptyList)});

  // The excluded table cannot be subscribed; a table the lobby never offered
  // becomes an active record named by its key.
  sorn_test::LogCapture debug("debug");
  // An excluded key yields no outcome at all; only the debug line below records it.
  EXPECT_FALSE(h.feed_sent(R"({"type":"widget.subscribeTable","args":{"tableId":"x"}})"));
  EXPECT_EQ(debug.count("[Evo] subscribeTable ignored (filtered): x"), 1u);
  // A key the lobby never offered gets a new record whose name falls back to the key.
  auto fresh = h.feed_sent(R"({"type":"widget.subscribeTable","args":{"tableId":"new"}})");
  EXPECT_EQ(details_text(fresh),
            R"({"filter":"subscribe_table","table_id":"new","table_info":)"
            R"({"active":true,"key":"new","name":"new","table_id":"new","vt_id":null}})");
  EXPECT_EQ(debug.count("[Evo] Table subscribed (new + activated): new"), 1u);
  // A lobby-offered key keeps its lobby name ("Alpha") when activated.
  EXPECT_TRUE(h.feed_sent(R"({"type":"widget.subscribeTable","args":{"tableId":"t1"}})"));
  EXPECT_EQ(debug.count("[Evo] Table subscribed (activated): t1 (Alpha)"), 1u);
  EXPECT_EQ(debug.count(R"([Evo] handle_subscribe_table payload: {"tableId":"t1"})"), 1u);
  // h.signals() returns only what was sent since its previous call, so this empty result covers
  // all three subscriptions.
  EXPECT_EQ(h.signals(), Texts{}) << "subscriptions publish nothing by themselves";
}

TEST(EvoTableList, ActiveTablesAreListedOnEveryBalance) {
  EvoHarness h;
  h.feed(lobby(R"({"tableId":"t1","tableName":"Alpha","vtId":"v1"},{"tableId":"t2","tableName":"Beta"},
      {"tableId":"t3","tableName":"Gamma"})"));
  h.feed_sent(R"({"type":"widget.subscribeTable","args":{"tableId":"t1"}})");
  h.feed_sent(R"({"type":"widget.subscribeTable","args":{"tableId":"t2"}})");
  // A balance publishes the table list first and the balance after it. The list omits "tvid" for a
  // table without a vtId, as with "t2" here.
  h.feed(R"({"type":"balanceUpdated","args":{"balance":1}})");
  const std::string both = R"({"stype":"table_list","tables":[{"tid":"t1","title":"Alpha","tvid":"v1"},)"
                           R"({"tid":"t2","title":"Beta"}]})";
  EXPECT_EQ(h.signals(), (Texts{std::string(kEmptyList), both, R"({"balance":1.0,"stype":"balance"})"}));

  // Unsubscribing keeps the record and only clears its active flag; removal is left to
  // remove_inactive_tables.
  auto gone = h.feed_sent(R"({"type":"widget.unsubscribeTable","args":{"tableId":"t2"}})");
  EXPECT_EQ(details_text(gone), R"({"filter":"unsubscribe_table","table_id":"t2","table_info":)"
                                R"({"active":false,"key":"t2","name":"Beta","table_id":"t2","vt_id":null}})");
  auto unknown = h.feed_sent(R"({"type":"widget.unsubscribeTable","args":{"tableId":"zz"}})");
  // An unknown key still produces an outcome, with a null table_info.
  EXPECT_EQ(details_text(unknown), R"({"filter":"unsubscribe_table","table_id":"zz","table_info":null})");
  // A non-string tableId yields no outcome.
  EXPECT_FALSE(h.feed_sent(R"({"type":"widget.unsubscribeTable","args":{"tableId":1}})"));

  // remove_inactive_tables drops t2 and t3 and republishes the list.
  auto removed = h.evo().execute_command("remove_inactive_tables", nullptr);
  ASSERT_TRUE(removed.ok());
  EXPECT_EQ(sorn::json::to_text(*removed), R"({"removed_count":2,"removed_keys":["t2","t3"],"success":true})");
  const std::string one = R"({"stype":"table_list","tables":[{"tid":"t1","title":"Alpha","tvid":"v1"}]})";
  EXPECT_EQ(h.signals(), Texts{one});

  // A client connecting now is greeted with the last list.
  auto late = broadcast_test::TestClient::connect(h.port(), {});
  ASSERT_TRUE(late);
  // Only the first greeting text is checked, and it is the last list published.
  EXPECT_EQ(late->read_text(), one);

  // Signal messages carry the registered table id; unknown keys pass as
  // they are.
  EXPECT_EQ(h.evo().signal_table_id("t1"), "t1");
  // A key missing from the registry is returned unchanged.
  EXPECT_EQ(h.evo().signal_table_id("never"), "never");
}

// The list text is built once and kept between balances, until the
// registry changes: every kind of change reaches the next balance.
TEST(EvoTableList, EveryRegistryChangeReachesTheNextBalance) {
  EvoHarness h;
  h.feed(lobby(R"({"tableId":"t1","tableName":"Alpha"},{"tableId":"t2","tableName":"Beta"})"));
  ASSERT_EQ(h.signals(), Texts{std::string(kEmptyList)});
  const std::string balance = R"({"balance":1.0,"stype":"balance"})";
  const std::string t1 = R"({"tid":"t1","title":"Alpha"})";
  const std::string t2 = R"({"tid":"t2","title":"Beta"})";
  // Builds a table_list text from already joined item texts.
  const auto list = [](const std::string& items) {
    return R"({"stype":"table_list","tables":[)" + items + "]}";
  };

  // Each step's expected texts are what the step itself sends followed by what the balance fed
  // after it sends.
  const struct {
    const char* change;
    std::function<void()> apply;
    Texts expected;  // what the change and the balance after it send
  } steps[] = {
      {"subscribe t1", [&] { h.feed_sent(R"({"type":"widget.subscribeTable","args":{"tableId":"t1"}})"); },
       {list(t1), balance}},
      {"nothing", [] {}, {list(t1), balance}},
      {"subscribe t2", [&] { h.feed_sent(R"({"type":"widget.subscribeTable","args":{"tableId":"t2"}})"); },
       {list(t1 + "," + t2), balance}},
      {"unsubscribe t1", [&] { h.feed_sent(R"({"type":"widget.unsubscribeTable","args":{"tableId":"t1"}})"); },
       {list(t2), balance}},
      {"remove inactive",
       [&] { ASSERT_TRUE(h.evo().execute_command("remove_inactive_tables", nullptr).ok()); },
       {list(t2), list(t2), balance}},
      {"new lobby", [&] { h.feed(lobby(R"({"tableId":"t1","tableName":"Alpha"})")); },
       {std::string(kEmptyList), std::string(kEmptyList), balance}},
      {"subscribe t1 again", [&] { h.feed_sent(R"({"type":"widget.subscribeTable","args":{"tableId":"t1"}})"); },
       {list(t1), balance}},
  };
  // Steps run in array order and share one harness, so each step starts from the registry state
  // left by the previous one.
  for (const auto& step : steps) {
    step.apply();
    h.feed(R"({"type":"balanceUpdated","args":{"balance":1}})");
    EXPECT_EQ(h.signals(), step.expected) << step.change;
  }
}

// The text is handed out as a shared pointer. An unchanged registry returns the same pointer,
// while any subscription yields a new one.
TEST(EvoTableRegistry, TheListTextIsKeptUntilTheRegistryChanges) {
  sorn_lib::evo::TableRegistry registry;
  const auto first = registry.table_list_text();
  EXPECT_EQ(*first, kEmptyList);
  EXPECT_EQ(registry.table_list_text().get(), first.get());
  registry.subscribe("t1");
  const auto second = registry.table_list_text();
  EXPECT_NE(second.get(), first.get());
  // A key subscribed without a lobby entry is listed with its key as title.
  EXPECT_EQ(*second, R"({"stype":"table_list","tables":[{"tid":"t1","title":"t1"}]})");
  EXPECT_EQ(registry.table_list_text().get(), second.get());
}

// Nothing done while broadcasting is off is kept for a later greeting: a
// server started afterwards greets with the list of that moment only.
TEST(EvoTableList, NothingIsPublishedWhileBroadcastingIsOff) {
  // The harness starts with broadcasting off.
  EvoHarness h({.broadcast = false});
  auto outcome = h.feed(lobby(R"({"tableId":"t1","tableName":"Alpha"})"));
  EXPECT_EQ(outcome->details.at("table_count"), 1);
  // A shoe state for "t1" does not activate it, so the removal below still counts "t1" as
  // inactive.
  h.feed(R"({"type":"baccarat.encodedShoeState","args":{"tableId":"t1","history_v2":[["Banker",false,1,1]]}})");
  // An explicit broadcast while the server is off is neither sent nor kept.
  h.evo().broadcast_table_list();
  auto removed = h.evo().execute_command("remove_inactive_tables", nullptr);
  EXPECT_EQ(sorn::json::to_text(*removed), R"({"removed_count":1,"removed_keys":["t1"],"success":true})");
  EXPECT_FALSE(h.evo().broadcast_server()->is_running());

  const auto port = broadcast_test::free_port();
  // Setting the port and enabling broadcasting in one options text starts the server on that port.
  h.set_options(R"({"ws_broadcast_port":)" + std::to_string(port) + R"(,"ws_broadcast_enabled":true})");
  auto client = broadcast_test::TestClient::connect_when_listening(port);
  ASSERT_TRUE(client);
  // "#end" marks where the greeting ends, so the loop stops without waiting on a read timeout.
  h.evo().broadcast_server()->broadcast(std::string("#end"));
  std::vector<std::string> greeting;
  while (auto text = client->read_text()) {
    if (*text == "#end") break;
    greeting.push_back(*text);
  }
  // The greeting holds the empty list and the strategy info only. Nothing fed while broadcasting
  // was off is kept.
  EXPECT_EQ(greeting, (std::vector<std::string>{R"({"stype":"table_list","tables":[]})",
                                                R"({"strategy":"evo","stype":"strategy_info","tags":{},"user_id":""})"}));
}

}  // namespace
}  // namespace evo_test
