// "tableconfig" marks tables live under their ids; "tablesorder" records the
// order only; the table list follows the live tables.
#include "prog_harness.hpp"

#include "fixtures/log_capture.hpp"

#include <gtest/gtest.h>

namespace prog_test {
namespace {

// The name file alone publishes the empty list. A tableconfig with a text id activates the table
// and publishes it, with the id as tid and the name as title.
TEST(ProgTables, TableconfigActivatesAndPublishes) {
  ProgHarness h;
  h.register_tables(R"({"BACCARAT_1":"Baccarat 1","BACCARAT_2":"Baccarat 2"})");
  EXPECT_EQ(h.signals(), Texts{std::string(kEmptyList)}) << "every table starts inactive";

  const auto first = h.feed(R"({"tableconfig":{"table_name":"BACCARAT_1","tableId":"t1"}})");
  EXPECT_EQ(details_text(first),
            R"({"activated":true,"active":true,"command":"tableconfig","filter":"multitable","table_id":"t1",)"
            R"("table_info":{"active":true,"key":"BACCARAT_1","name":"Baccarat 1","table_id":"t1"},)"
            R"("table_name":"BACCARAT_1"})");
  // The outcome keeps the URL of the harness frame.
  EXPECT_EQ(first->url, kUrl);
  const std::string listed = R"({"stype":"table_list","tables":[{"tid":"t1","title":"Baccarat 1"}]})";
  EXPECT_EQ(h.signals(), Texts{listed});

  // The same again: published again, not activated again.
  EXPECT_EQ(h.feed(R"({"tableconfig":{"table_name":"BACCARAT_1","tableId":"t1"}})")->details.at("activated"), false);
  EXPECT_EQ(h.signals(), Texts{listed});
  // An active key resolves to its id. A known inactive key and an unknown key both come back
  // unchanged.
  EXPECT_EQ(h.prog().resolve_table_id("BACCARAT_1"), "t1");
  EXPECT_EQ(h.prog().resolve_table_id("BACCARAT_2"), "BACCARAT_2");
  EXPECT_EQ(h.prog().resolve_table_id("NOPE"), "NOPE");

  // Any id that is not a text clears it.
  sorn_test::LogCapture logs("info");
  // A numeric id sets table_id to null and deactivates the table. The log line shows the old
  // state, and the list goes back to empty.
  EXPECT_EQ(details_text(h.feed(R"({"tableconfig":{"table_name":"BACCARAT_1","tableId":7001}})")),
            R"({"activated":false,"active":false,"command":"tableconfig","filter":"multitable","table_id":null,)"
            R"("table_info":{"active":false,"key":"BACCARAT_1","name":"Baccarat 1","table_id":null},)"
            R"("table_name":"BACCARAT_1"})");
  EXPECT_EQ(logs.messages(kTarget),
            Texts{"[Prog] Table 'BACCARAT_1' updated: table_id = None, active = false (was: true)"});
  EXPECT_EQ(h.signals(), Texts{std::string(kEmptyList)});
  EXPECT_EQ(h.prog().resolve_table_id("BACCARAT_1"), "BACCARAT_1");
}

TEST(ProgTables, TableconfigBeforeTheFileOrWithoutANameIsIgnored) {
  ProgHarness h;
  sorn_test::LogCapture logs("debug");
  // Before the name file has arrived, the key is unknown, so the call gives no outcome and a debug
  // line.
  EXPECT_FALSE(h.feed(R"({"tableconfig":{"table_name":"BACCARAT_1","tableId":"t1"}})"));
  EXPECT_EQ(logs.count("[Prog] tableconfig received for unknown table: BACCARAT_1 (not in table_name.json)"), 1u);
  // A non-text name and a body that is not an object are both ignored, and nothing is published.
  EXPECT_FALSE(h.feed(R"({"tableconfig":{"table_name":5,"tableId":"t1"}})"));
  EXPECT_FALSE(h.feed(R"({"tableconfig":"BACCARAT_1"})"));
  EXPECT_EQ(h.signals(), Texts{});
  // A later file starts every table inactive again.
  h.register_tables(R"({"BACCARAT_1":"B1"})", {{"BACCARAT_1", "t1"}});
  h.register_tables(R"({"BACCARAT_1":"B1"})");
  EXPECT_EQ(h.signals().back(), kEmptyList);
}

TEST(ProgTables, TablesorderKeepsTheTextIdsOnly) {
  ProgHarness h;
  sorn_test::LogCapture logs("info");
  // Only text entries are kept: the 5 is dropped, leaving 6 ids. The log quotes only the first
  // five.
  EXPECT_EQ(details_text(h.feed(R"({"tablesorder":["a",5,"b","c","d","e","f"]})")),
            R"({"command":"tablesorder","count":6,"filter":"multitable","table_ids":["a","b","c","d","e","f"]})");
  EXPECT_EQ(h.prog().active_table_ids(), (Texts{"a", "b", "c", "d", "e", "f"}));
  EXPECT_EQ(logs.messages(kTarget),
            (Texts{"[Prog] tablesorder received with 6 table IDs",
                   R"([Prog] Active table IDs updated: 6 tables (first 5: ["a", "b", "c", "d", "e"]))",
                   "[Prog] tablesorder processed: 6 table IDs stored (order info only)"}));
  // A body that is not an array gives no outcome and leaves the stored 6 ids in place.
  EXPECT_FALSE(h.feed(R"({"tablesorder":{"a":1}})"));
  EXPECT_EQ(h.prog().active_table_ids().size(), 6u);
  EXPECT_EQ(h.signals(), Texts{}) << "the order publishes nothing";
}

}  // namespace
}  // namespace prog_test
