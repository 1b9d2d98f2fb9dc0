/*
 * Tests the JSON command layer over a shared PatternEngine. The fixture registers the pattern
 * commands on a CommandRouter and calls them through invoke with JSON argument objects. Each
 * reply's string payload is compared with exact compact JSON text. The tests cover every command
 * in turn over the worked pattern, exact refusals that leave table state and step stats unchanged,
 * and absent, null and empty pickBets settling a bet the same way. Commands answer inline, so the
 * io_context is never run.
 */
#include "sorn_ruvu/src/pattern_step/pattern_commands.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/json/parse.hpp>

#include <optional>

namespace sorn_ruvu_lib::pattern_step {
namespace {

namespace json = boost::json;
using sorn::shell::CommandRouter;
using sorn::shell::Reply;

// The worked example's pattern as the front end sends it.
constexpr const char* kPatterns =
    R"([{"patt_code":"P01","patt_name":"One","pattern":"O-O:X-X\nOO-O:XX-X\nOX-O:XO-X","pick_level":1,"bet_row":0}])";

class PatternCommands : public ::testing::Test {
 protected:
  // Members are built in declaration order (io_, engine_, router_), so the executor and the engine
  // both exist before the router is made and the commands are registered.
  PatternCommands() : router_(io_.get_executor()) {
    register_pattern_commands(router_, engine_);
  }

  // The commands are inline: the answer comes before invoke returns.
  Reply call(std::string_view name, const json::object& args) {
    // The callback fills this through a reference capture. If it is never called, the expectation
    // below fails and a failed Reply is returned, so the test carries on instead of reading an
    // empty optional.
    std::optional<Reply> answer;
    router_.invoke(name, args, [&answer](Reply reply) { answer.emplace(std::move(reply)); });
    EXPECT_TRUE(answer.has_value()) << name;
    return answer ? std::move(*answer) : Reply(sorn::fail("no answer"));
  }
  // boost::json parse and as_object throw on malformed text or a non-object, so argument strings
  // here must be JSON objects.
  Reply call(std::string_view name, std::string_view args_json) { return call(name, json::parse(args_json).as_object()); }

  // The reply's JSON text (every success here is a JSON string value).
  std::string text(std::string_view name, const json::object& args) {
    Reply reply = call(name, args);
    // A refusal becomes readable text, so an EXPECT_EQ on it prints the router's error instead of
    // aborting.
    if (!reply.ok()) return "rejected: " + reply.error();
    EXPECT_TRUE(reply->is_string()) << name;
    // A success that is not a string records a failure and yields an empty text.
    return reply->is_string() ? std::string(reply->get_string()) : "";
  }
  std::string text(std::string_view name, std::string_view args_json = "{}") {
    return text(name, json::parse(args_json).as_object());
  }

  boost::asio::io_context io_;  // never run: no command here is a task
  // One engine lives through the whole test, so table state and counters carry from one command to
  // the next.
  std::shared_ptr<PatternEngine> engine_ = std::make_shared<PatternEngine>();
  CommandRouter router_;
};

TEST_F(PatternCommands, RepliesWithCompactJsonTexts) {
  // patternsJson is itself a string holding JSON, not a nested array; the reply counts the
  // definitions read.
  EXPECT_EQ(text("set_patterns", {{"patternsJson", kPatterns}}), R"({"count":1})");
  EXPECT_EQ(text("match_patterns", R"({"tid":"t","next1Ox":"XO"})"),
            R"([{"patt_code":"P01","d_step":0,"pending_bet":"O","is_pick":false,"pick_display_step":0,"last_result":null}])");
  // Table t grows from XO to XOX. The pending O is settled with last_result true, the step stays 0
  // and a fresh O is pending.
  EXPECT_EQ(text("evaluate_results", R"({"tid":"t","shoe":"PB","next1Ox":"XOX","pickBets":{"P01":"B"}})"),
            R"([{"patt_code":"P01","d_step":0,"pending_bet":"O","is_pick":false,"pick_display_step":0,"last_result":true}])");
  // Setting step 2 clears the pending bet, which the next reply shows as null with is_pick true.
  EXPECT_EQ(text("set_pattern_step", R"({"tid":"t","pattCode":"P01","dStep":2})"), R"({"status":"ok"})");
  EXPECT_EQ(text("get_pattern_results", R"({"tid":"t"})"),
            R"([{"patt_code":"P01","d_step":2,"pending_bet":null,"is_pick":true,"pick_display_step":2,"last_result":null}])");
  // The only settled bet came while is_pick was false, and every counter is still zero.
  EXPECT_EQ(text("get_pattern_stats"), R"([{"patt_code":"P01","patt_name":"One","pick_count":0,"win_count":0,"lose_count":0}])");
  EXPECT_EQ(text("get_step_stats"), R"([{"patt_code":"P01","patt_name":"One","max_steps":2,"steps":{}}])");
  // A second table keeps its own sequence: OX leaves X pending and does not disturb t.
  EXPECT_EQ(text("match_patterns", R"({"tid":"u","next1Ox":"OX"})"),
            R"([{"patt_code":"P01","d_step":0,"pending_bet":"X","is_pick":false,"pick_display_step":0,"last_result":null}])");
  // Only u is listed. Its two-letter column OX is completed once with O and once with X. t has
  // three letters and forms no candidate.
  EXPECT_EQ(text("get_chunk_candidates"), R"([{"tid":"u","a":"OXO","a_count":0,"b":"OXX","b_count":0}])");
  // Whitespace around the array is accepted, and an empty list replaces the one definition.
  EXPECT_EQ(text("set_patterns", R"({"patternsJson":" [] \n"})"), R"({"count":0})");
}

TEST_F(PatternCommands, BadArgumentsRejectBeforeAnythingChanges) {
  ASSERT_EQ(text("set_patterns", {{"patternsJson", kPatterns}}), R"({"count":1})");
  text("match_patterns", R"({"tid":"t","next1Ox":"XO"})");
  // A snapshot of per-table state and candidates, compared again after all refusals.
  const std::string before = text("get_pattern_results", R"({"tid":"t"})") + text("get_chunk_candidates");

  // Argument errors name the key and the command before the reader's message. Errors from reading
  // the patterns text start with "Parse error:" and name no key. An unknown command name is
  // matched case-sensitively.
  const struct {
    const char* command;
    const char* args;
    const char* error;
  } cases[] = {
      {"match_patterns", R"({"tid":"t"})",
       "invalid args `next1Ox` for command `match_patterns`: command match_patterns missing required key next1Ox"},
      {"match_patterns", R"({"tid":5})",
       "invalid args `tid` for command `match_patterns`: invalid type: integer `5`, expected a string"},
      {"set_pattern_step", R"({"tid":"t","pattCode":"P01","dStep":-1})",
       "invalid args `dStep` for command `set_pattern_step`: invalid value: integer `-1`, expected u64"},
      {"set_pattern_step", R"({"tid":"t","pattCode":"P01","dStep":1.5})",
       "invalid args `dStep` for command `set_pattern_step`: invalid type: floating point `1.5`, expected u64"},
      {"set_pattern_step", R"({"tid":"t","pattCode":"P01","dStep":"3"})",
       "invalid args `dStep` for command `set_pattern_step`: invalid type: string \"3\", expected u64"},
      {"set_pattern_step", R"({"tid":"t","dStep":"3"})",
       "invalid args `pattCode` for command `set_pattern_step`: command set_pattern_step missing required key pattCode"},
      {"evaluate_results", R"({"tid":"t","shoe":"PB","next1Ox":"XOX","pickBets":{"P01":"B","P02":5}})",
       "invalid args `pickBets` for command `evaluate_results`: invalid type: integer `5`, expected a string"},
      {"evaluate_results", R"({"tid":"t","shoe":"PB","next1Ox":"XOX","pickBets":["P"]})",
       "invalid args `pickBets` for command `evaluate_results`: invalid type: sequence, expected a map"},
      {"evaluate_results", R"({"tid":"t","shoe":"PB","pickBets":5})",
       "invalid args `next1Ox` for command `evaluate_results`: command evaluate_results missing required key next1Ox"},
      {"get_pattern_results", R"({"tid":null})",
       "invalid args `tid` for command `get_pattern_results`: invalid type: null, expected a string"},
      {"set_patterns", R"({"patternsJson":"[[\"P01\",\"One\",\"O-X\",0,0,0]]"})",
       "Parse error: invalid length 6, expected struct PatternDef with 5 elements at line 1 column 26"},
      {"set_patterns", R"({"patternsJson":"[] []"})", "Parse error: trailing characters at line 1 column 4"},
      {"set_patterns", R"({"patternsJson":[]})",
       "invalid args `patternsJson` for command `set_patterns`: invalid type: sequence, expected a string"},
      {"Set_patterns", R"({})", "Command Set_patterns not found"},
  };
  for (const auto& c : cases) {
    const Reply reply = call(c.command, c.args);
    ASSERT_FALSE(reply.ok()) << c.command << " " << c.args;
    EXPECT_EQ(reply.error(), c.error) << c.args;
  }
  // Refused commands must not touch table t or the candidate counts.
  EXPECT_EQ(text("get_pattern_results", R"({"tid":"t"})") + text("get_chunk_candidates"), before);
  // Step stats are unchanged too, including the refused set_pattern_step calls on P01.
  EXPECT_EQ(text("get_step_stats"), R"([{"patt_code":"P01","patt_name":"One","max_steps":2,"steps":{}}])");
}

TEST_F(PatternCommands, AbsentNullAndEmptyPickBetsAgree) {
  text("set_patterns", {{"patternsJson", kPatterns}});
  std::vector<std::string> replies;
  // Three forms of pickBets in turn: key absent, JSON null, empty object.
  for (const std::optional<json::value>& bets : {std::optional<json::value>(), std::optional<json::value>(nullptr),
                                                 std::optional<json::value>(json::object())}) {
    // A fresh table each time, brought to a pending O and then settled.
    const std::string tid = std::to_string(replies.size());
    text("match_patterns", {{"tid", tid}, {"next1Ox", "XO"}});
    // The extra "unused" key does not cause a refusal.
    json::object args{{"tid", tid}, {"shoe", "PB"}, {"next1Ox", "XOO"}, {"unused", 1}};
    if (bets) args["pickBets"] = *bets;
    replies.push_back(text("evaluate_results", args));
  }
  // All three forms give the same settled row, so a missing bet map counts as an empty one.
  EXPECT_EQ(replies[0], R"([{"patt_code":"P01","d_step":0,"pending_bet":"O","is_pick":false,"pick_display_step":0,"last_result":true}])");
  EXPECT_EQ(replies[1], replies[0]);
  EXPECT_EQ(replies[2], replies[0]);
  // Setting a step on table t, which this test never matched, still answers ok.
  EXPECT_EQ(text("set_pattern_step", R"({"tid":"t","pattCode":"P01","dStep":0})"), R"({"status":"ok"})");
}

}  // namespace
}  // namespace sorn_ruvu_lib::pattern_step
