/*
 * Wires the engine commands to the shell router. Each handler reads its arguments, calls
 * PatternStepEngine under the shared lock and replies with JSON text. Row-producing commands go
 * through rows_reply, which keeps the lock held while the rows are turned into JSON. This stops
 * the shared rows buffer, which match_patterns and evaluate_results refill, from changing
 * mid-reply. Every handler captures the same shared_ptr, so the engine lives as long as any
 * registered command does.
 */
#include "sorn_ruvu/src/pattern_step/pattern_commands.hpp"

#include "common/log/log.hpp"
#include "sorn_ruvu/src/pattern_step/records_json.hpp"

namespace sorn_ruvu_lib::pattern_step {

namespace {

namespace json = boost::json;
using sorn::shell::Args;
using sorn::shell::Reply;
using sorn::shell::text_reply;

// Log target of the set_patterns debug line.
constexpr const char* kTarget = "sorn_ruvu_lib::pattern_step::commands";

// `pickBets`: absent or null is the empty map; otherwise an object of texts.
sorn::Result<PickBets> pick_bets(const Args& args) {
  constexpr std::string_view key = "pickBets";
  PickBets bets;
  const json::value* value = args.values().if_contains(key);
  // Example: {"A1":"P"} maps A1 to "P". A number as any member's value, or an array in place of
  // the object, rejects the whole call.
  if (value == nullptr || value->is_null()) return bets;
  if (!value->is_object()) return args.type_error(key, *value, "a map");
  for (const auto& member : value->get_object()) {
    if (!member.value().is_string()) return args.type_error(key, member.value(), "a string");
    bets.insert_or_assign(std::string(member.key()), std::string(member.value().get_string()));
  }
  return bets;
}

// Runs `query` on the engine under its lock and replies with the rows' text.
template <class Query>
Reply rows_reply(PatternEngine& shared, Query query) {
  std::lock_guard hold(shared.lock);
  // query may return a reference into shared, so to_json must finish before hold is released.
  return text_reply(to_json(query(shared)));
}

}  // namespace

void register_pattern_commands(sorn::shell::CommandRouter& router, std::shared_ptr<PatternEngine> engine) {
  router.add_inline("set_patterns", [engine](const Args& args) -> Reply {
    auto text = args.text("patternsJson");
    if (!text) return std::move(text).take_error();
    // Parsed before the lock: a bad list leaves the engine untouched.
    auto list = parse_pattern_list(*text);
    if (!list) return sorn::fail("Parse error: " + list.error());
    // The count is taken before *list is moved into the engine.
    const std::size_t count = list->size();
    {
      std::lock_guard hold(engine->lock);
      engine->engine.set_patterns(std::move(*list));
    }
    SORN_LOG_DEBUG(kTarget, "Patterns set: {} items", count);
    return text_reply("{\"count\":" + std::to_string(count) + "}");
  });

  router.add_inline("match_patterns", [engine](const Args& args) -> Reply {
    auto tid = args.text("tid");
    if (!tid) return std::move(tid).take_error();
    auto next1_ox = args.text("next1Ox");
    if (!next1_ox) return std::move(next1_ox).take_error();
    // Returning a reference avoids copying the reused rows buffer, and the buffer is read only
    // inside rows_reply, under the lock.
    return rows_reply(*engine, [&](PatternEngine& shared) -> const auto& {
      shared.engine.match_patterns(*tid, *next1_ox, shared.rows);
      return shared.rows;
    });
  });

  router.add_inline("evaluate_results", [engine](const Args& args) -> Reply {
    auto tid = args.text("tid");
    if (!tid) return std::move(tid).take_error();
    auto shoe = args.text("shoe");
    if (!shoe) return std::move(shoe).take_error();
    auto next1_ox = args.text("next1Ox");
    if (!next1_ox) return std::move(next1_ox).take_error();
    // Arguments are read in order, so a missing shoe is reported before a malformed pickBets.
    auto bets = pick_bets(args);
    if (!bets) return std::move(bets).take_error();
    return rows_reply(*engine, [&](PatternEngine& shared) -> const auto& {
      shared.engine.evaluate_results(*tid, *shoe, *next1_ox, *bets, shared.rows);
      return shared.rows;
    });
  });

  router.add_inline("set_pattern_step", [engine](const Args& args) -> Reply {
    auto tid = args.text("tid");
    if (!tid) return std::move(tid).take_error();
    auto code = args.text("pattCode");
    if (!code) return std::move(code).take_error();
    auto d_step = args.uint64("dStep");
    if (!d_step) return std::move(d_step).take_error();
    // There are no rows here, so the lock is taken directly and held through the fixed reply.
    std::lock_guard hold(engine->lock);
    engine->engine.set_pattern_step(*tid, *code, *d_step);
    return text_reply(R"({"status":"ok"})");
  });

  router.add_inline("get_pattern_results", [engine](const Args& args) -> Reply {
    auto tid = args.text("tid");
    if (!tid) return std::move(tid).take_error();
    // get_pattern_results returns a fresh vector by value, so the shared rows buffer is not
    // touched.
    return rows_reply(*engine, [&](PatternEngine& shared) { return shared.engine.get_pattern_results(*tid); });
  });

  router.add_inline("get_pattern_stats", [engine](const Args&) -> Reply {
    return rows_reply(*engine, [](PatternEngine& shared) { return shared.engine.get_pattern_stats(); });
  });

  router.add_inline("get_step_stats", [engine](const Args&) -> Reply {
    return rows_reply(*engine, [](PatternEngine& shared) { return shared.engine.get_step_stats(); });
  });

  router.add_inline("get_chunk_candidates", [engine](const Args&) -> Reply {
    return rows_reply(*engine, [](PatternEngine& shared) { return shared.engine.get_chunk_candidates(); });
  });
}

}  // namespace sorn_ruvu_lib::pattern_step
