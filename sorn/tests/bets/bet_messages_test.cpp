// The page's own bet messages: key order, chips, chip log constants and ids.
#include "sorn/src/evo/bet_messages.hpp"
#include "sorn/src/evo/random_ids.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace sorn_lib::evo;
namespace json = boost::json;

// Boost.JSON keeps the text's key order, so the parsed object shows it.
std::vector<std::string> keys_of(const json::value& object) {
  std::vector<std::string> keys;
  for (const auto& member : object.as_object()) keys.emplace_back(member.key());
  return keys;
}

bool is_lower_hex(std::string_view text) { return text.find_first_not_of("0123456789abcdef") == std::string::npos; }

SpotAmounts amounts(std::initializer_list<std::pair<BetSpot, std::int64_t>> present) {
  SpotAmounts out;
  for (auto [spot, amount] : present) out[static_cast<std::size_t>(spot)] = amount;
  return out;
}

struct CommandCase {
  std::string name;
  std::function<std::string()> build;
  std::string type;
  std::vector<std::string> args_keys;
};

TEST(BetMessages, GameCommandsCarryTheirKeysInByteOrderAndATimedReplyId) {
  const std::vector<CommandCase> cases{
      {"bet request", [] { return build_bet_request_message("T1", "G1", amounts({{BetSpot::Player, 1}})); },
       "baccarat.playerBetRequest",
       {"action", "betTags", "correlationId", "gameId", "replyId", "tableId", "timestamp"}},
      {"set chips", [] { return build_set_chips_message("T1", "G1", {{BetSpot::Player, 1}}); }, "baccarat.setChips",
       {"betTags", "chips", "correlationId", "gameId", "replyId", "tableId", "timestamp"}},
      {"undo request", [] { return build_undo_request_message("T1", "G1"); }, "baccarat.playerBetRequest",
       {"action", "betTags", "gameId", "replyId", "tableId", "timestamp"}},
      {"undo", [] { return build_undo_message("T1", "G1"); }, "baccarat.undo",
       {"betTags", "gameId", "replyId", "tableId", "timestamp", "undoAll"}},
  };
  const std::regex reply_id(R"(^([a-zA-Z.]+)-(0|[1-9][0-9]{0,8})-([1-9][0-9]*)$)");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = c.build();
    EXPECT_EQ(text.find_first_of(" \n"), std::string::npos) << text;
    const json::value message = json::parse(text);
    EXPECT_EQ(keys_of(message), (std::vector<std::string>{"args", "id", "type"}));
    EXPECT_EQ(message.at("type").as_string(), c.type);
    const std::string id(message.at("id").as_string());
    EXPECT_EQ(id.size(), 10u);
    EXPECT_TRUE(is_lower_hex(id)) << id;

    const json::value& args = message.at("args");
    EXPECT_EQ(keys_of(args), c.args_keys);
    EXPECT_EQ(json::serialize(args.at("betTags")), R"({"btTableView":"0","mwLayout":9,"openMwTables":2})");
    EXPECT_EQ(args.at("tableId").as_string(), "T1");
    EXPECT_EQ(args.at("gameId").as_string(), "G1");
    if (const auto* correlation = args.as_object().if_contains("correlationId")) {
      EXPECT_EQ(correlation->as_string().size(), 16u);
      EXPECT_TRUE(is_lower_hex(correlation->as_string()));
    }

    std::smatch parts;
    const std::string reply(args.at("replyId").as_string());
    ASSERT_TRUE(std::regex_match(reply, parts, reply_id)) << reply;
    EXPECT_EQ(parts[1], c.type);
    EXPECT_EQ(parts[3], std::to_string(args.at("timestamp").as_int64()));
  }
}

TEST(BetMessages, BetRequestPlacesOnlyThePresentSpotsAndUndoRequestNamesUndo) {
  const json::value bet =
      json::parse(build_bet_request_message("T\"1", "G1", amounts({{BetSpot::Player, 1000}, {BetSpot::Tie, 500}})));
  EXPECT_EQ(json::serialize(bet.at("args").at("action")), R"({"chips":{"Player":1000,"Tie":500},"name":"Chips"})");
  EXPECT_EQ(bet.at("args").at("tableId").as_string(), "T\"1");  // standard JSON escaping round trip

  const json::value none = json::parse(build_bet_request_message("T1", "G1", SpotAmounts{}));
  EXPECT_EQ(json::serialize(none.at("args").at("action")), R"({"chips":{},"name":"Chips"})");

  const json::value undo = json::parse(build_undo_request_message("T1", "G1"));
  EXPECT_EQ(json::serialize(undo.at("args").at("action")), R"({"name":"Undo"})");
  const json::value undo_all = json::parse(build_undo_message("T1", "G1"));
  EXPECT_EQ(undo_all.at("args").at("undoAll"), json::value(false));
}

TEST(BetMessages, SetChipsKeepsOnlyTotalsAboveZero) {
  const json::value message = json::parse(
      build_set_chips_message("T1", "G1", {{BetSpot::Banker, 0}, {BetSpot::Player, 3000}, {BetSpot::Tie, -100}}));
  EXPECT_EQ(json::serialize(message.at("args").at("chips")), R"({"Player":3000})");
}

TEST(BetMessages, BetChipLogIsTheClientsFixedRecordWithTheRequestsAmounts) {
  const std::string text = build_bet_chip_log_message(
      "T1", "G1", "7", 50000,
      amounts({{BetSpot::Player, 1000}, {BetSpot::Banker, 2000}, {BetSpot::BankerPair, 100}}));
  EXPECT_EQ(text,
            R"({"log":{"type":"CLIENT_BET_CHIP","value":{"amount":3100,"balance":50000,)"
            R"("bets":{"Banker":2000,"BankerPair":100,"Player":1000},"channel":"PCMac",)"
            R"("chipStack":[2000,10000,50000,100000,200000,1000000],)"
            R"("code":{"BAC_Banker":2000,"BAC_BankerPair":100,"BAC_Player":1000},"currency":"KRW",)"
            R"("gameDimensions":{"height":863,"width":400},"gameId":"G1","gameTime":"7","gameType":"baccarat",)"
            R"("goodRoads":false,"orientation":"landscape","tableId":"T1","tableMaxLimit":10000000,)"
            R"("tableMinLimit":10000,"type":"Chip"}}})");

  const json::value empty = json::parse(build_bet_chip_log_message("", "", "", 0, SpotAmounts{}));
  const auto& value = empty.at("log").at("value");
  EXPECT_EQ(value.at("amount"), json::value(0));
  EXPECT_EQ(json::serialize(value.at("bets")), "{}");
  EXPECT_EQ(json::serialize(value.at("code")), "{}");
}

TEST(BetMessages, UndoChipLogTakesTheAmountOffTheExactlyNamedSpot) {
  EXPECT_EQ(build_undo_chip_log_message("T1", "G1", "7", 40000, "bankerPair", 5000,
                                        {{BetSpot::Player, 1200}, {BetSpot::Tie, 0}, {BetSpot::Banker, -3}}),
            R"({"log":{"type":"CLIENT_BET_CHIP","value":{"amount":-5000,"balance":40000,"bets":{"Player":1200},)"
            R"("channel":"PCMac","chipStack":[2000,10000,50000,100000,200000,1000000],)"
            R"("code":{"BAC_BankerPair":-5000},"currency":"KRW","gameDimensions":{"height":863,"width":400},)"
            R"("gameId":"G1","gameTime":"7","gameType":"baccarat","goodRoads":false,"orientation":"landscape",)"
            R"("tableId":"T1","tableMaxLimit":10000000,"tableMinLimit":10000,"type":"Undo"}}})");

  const std::vector<std::tuple<std::string, std::int64_t, std::string>> cases{
      {"player", 300, R"({"BAC_Player":-300})"},       {"banker", 300, R"({"BAC_Banker":-300})"},
      {"tie", 300, R"({"BAC_Tie":-300})"},             {"playerPair", 300, R"({"BAC_PlayerPair":-300})"},
      {"Tie", 300, R"({"BAC_Player":-300})"},          {"PLAYER", 300, R"({"BAC_Player":-300})"},
      {"anything", -40, R"({"BAC_Player":-40})"},      {"tie", 0, R"({"BAC_Tie":0})"},
      {"tie", std::numeric_limits<std::int64_t>::min(), R"({"BAC_Tie":-9223372036854775808})"},
  };
  for (const auto& [type, amount, code] : cases) {
    SCOPED_TRACE(type + " " + std::to_string(amount));
    const json::value log = json::parse(build_undo_chip_log_message("T1", "G1", "", 0, type, amount, {}));
    EXPECT_EQ(json::serialize(log.at("log").at("value").at("code")), code);
    EXPECT_EQ(log.at("log").at("value").at("amount"), log.at("log").at("value").at("code").as_object().begin()->value());
  }
}

TEST(RandomIds, HexIdsHaveTheAskedLengthAndDecimalsNoLeadingZero) {
  for (std::size_t length : {0u, 1u, 10u, 16u, 17u, 40u}) {
    const std::string id = random_id_string(length);
    EXPECT_EQ(id.size(), length);
    EXPECT_TRUE(is_lower_hex(id)) << id;
  }
  EXPECT_NE(random_id_string(16), random_id_string(16));
  const std::regex decimal("^(0|[1-9][0-9]{0,8})$");
  for (int i = 0; i < 200; ++i) {
    const std::string number = random_u64();
    EXPECT_TRUE(std::regex_match(number, decimal)) << number;
  }
}

}  // namespace
