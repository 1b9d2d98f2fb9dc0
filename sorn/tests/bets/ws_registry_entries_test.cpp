// Reading the registry status script's answers into command entries.
#include "sorn/src/presentation/commands/ws_registry_entries.hpp"

#include "common/json/writer.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

namespace {

using namespace sorn_lib::presentation::commands;
namespace json = boost::json;

// Wraps a sockets object the way a Runtime.evaluate answer carries the status script's value.
json::value answer(std::string_view sockets) {
  return json::parse(R"({"result":{"type":"object","value":{"count":0,"debug":{},"sockets":)" + std::string(sockets) +
                     "}}}");
}

// Serialized in insertion order, so the expected text fixes the entry fields' order.
std::string listed(const std::vector<WsRegistryEntry>& entries) { return sorn::json::to_text_in_order(registry_result(entries)); }

TEST(WsRegistryEntries, ReadsSocketsInKeyOrderWithTheirFallbacks) {
  std::vector<WsRegistryEntry> entries;
  // Entries come out in byte order of their keys, so "C" sorts before "a" and "b". Sockets without
  // a text url, or whose readyState is fractional or text, are dropped. A patternName that is not
  // text becomes "default", a readyStateText of null becomes "UNKNOWN", and a bufferedAmount that
  // is negative or not a number becomes null. 4294967297, which is 2^32 + 1, comes out as 1, its
  // low 32 bits.
  collect_registry_sockets(
      answer(R"({
        "b": {"url": "ws://b", "patternName": "multitable", "readyState": 1, "readyStateText": "OPEN", "bufferedAmount": 12},
        "a": {"url": "ws://a", "readyState": 3, "readyStateText": "CLOSED", "bufferedAmount": "many"},
        "C": {"url": "ws://c", "patternName": 5, "readyState": 4294967297, "readyStateText": null, "bufferedAmount": -1},
        "no-url": {"readyState": 1},
        "url-not-text": {"url": 7, "readyState": 1},
        "fractional": {"url": "ws://f", "readyState": 1.5},
        "text-state": {"url": "ws://t", "readyState": "1"}
      })"),
      std::nullopt, entries);
  EXPECT_EQ(listed(entries),
            R"({"count":3,"entries":[)"
            R"({"requestId":"C","patternName":"default","url":"ws://c","readyState":1,"readyStateText":"UNKNOWN","bufferedAmount":null},)"
            R"({"requestId":"a","patternName":"default","url":"ws://a","readyState":3,"readyStateText":"CLOSED","bufferedAmount":null},)"
            R"({"requestId":"b","patternName":"multitable","url":"ws://b","readyState":1,"readyStateText":"OPEN","bufferedAmount":12}]})");
}

TEST(WsRegistryEntries, FirstSightingWinsAcrossContextsAndTargets) {
  std::vector<WsRegistryEntry> entries;
  // Given a target, each entry carries it as targetId. page-B's r1 is dropped because page-A
  // reported r1 first, while page-B's new r2 is kept.
  collect_registry_sockets(answer(R"({"r1": {"url": "ws://main", "readyState": 1, "readyStateText": "OPEN"}})"),
                           std::string("page-A"), entries);
  collect_registry_sockets(answer(R"({"r1": {"url": "ws://frame", "readyState": 0, "readyStateText": "CONNECTING"},
                                      "r2": {"url": "ws://two", "readyState": 1, "readyStateText": "OPEN"}})"),
                           std::string("page-B"), entries);
  // A null answer, a result without a value, and sockets given as an array each add nothing and
  // raise no error.
  for (const char* nothing : {R"(null)", R"({"result":{"type":"undefined"}})", R"({"result":{"value":{"sockets":[]}}})"})
    collect_registry_sockets(json::parse(nothing), std::string("page-C"), entries);
  EXPECT_EQ(listed(entries),
            R"({"count":2,"entries":[)"
            R"({"targetId":"page-A","requestId":"r1","patternName":"default","url":"ws://main","readyState":1,"readyStateText":"OPEN","bufferedAmount":null},)"
            R"({"targetId":"page-B","requestId":"r2","patternName":"default","url":"ws://two","readyState":1,"readyStateText":"OPEN","bufferedAmount":null}]})");
}

}  // namespace
