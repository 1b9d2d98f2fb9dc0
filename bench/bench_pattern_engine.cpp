// The board's pattern engine under a full lobby: 100 tables x 200 patterns.
// One iteration is one table's shoe update: evaluate_results then
// match_patterns, with both replies written as JSON text (what the commands
// do under the engine lock). Time per iteration = microseconds per round.
#include "sorn_ruvu/src/pattern_step/engine.hpp"
#include "sorn_ruvu/src/pattern_step/records_json.hpp"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace sorn_ruvu_lib::pattern_step;

constexpr int kTables = 100;
constexpr int kPatterns = 200;
constexpr int kShoeGames = 72;

std::string numbered(std::string_view prefix, int number) {
  std::string text(prefix);
  text += std::to_string(number);
  return text;
}

std::string random_letters(std::mt19937& random, int length) {
  std::string text;
  for (int i = 0; i < length; ++i) text += (random() % 2) ? 'O' : 'X';
  return text;
}

std::vector<PatternDef> make_patterns(std::mt19937& random) {
  std::vector<PatternDef> patterns;
  for (int p = 0; p < kPatterns; ++p) {
    std::string program;
    const int lines = 3 + static_cast<int>(random() % 4);
    for (int l = 0; l < lines; ++l) {
      if (l != 0) program += '\n';
      const int items = 2 + static_cast<int>(random() % 3);
      for (int i = 0; i < items; ++i) {
        if (i != 0) program += ':';
        program += random_letters(random, 1 + static_cast<int>(random() % 4));
        program += '-';
        program += (random() % 2) ? 'O' : 'X';
      }
    }
    patterns.push_back({numbered("P", p), numbered("Pattern ", p), program,
                        static_cast<std::int32_t>(random() % 3), static_cast<std::int32_t>(random() % 4)});
  }
  return patterns;
}

// A table's whole shoe and its O/X sequence; a round shows a prefix of each.
struct Table {
  std::string tid;
  std::string shoe;         // P, B, T
  std::vector<std::size_t> ox_length;  // O/X letters after each game
  std::string ox;
  int games = 0;            // games shown so far
};

Table make_table(std::mt19937& random, int index) {
  Table table{numbered("table-", index), {}, {}, {}, 1 + index % kShoeGames};
  char previous = 0;
  for (int g = 0; g < kShoeGames; ++g) {
    const unsigned roll = random() % 20;
    const char side = roll < 2 ? 'T' : roll < 11 ? 'P' : 'B';
    table.shoe += side;
    if (side != 'T') {
      if (previous != 0) table.ox += side == previous ? 'O' : 'X';
      previous = side;
    }
    table.ox_length.push_back(table.ox.size());
  }
  return table;
}

void BM_PatternRoundPerTable(benchmark::State& state) {
  std::mt19937 random(20261214);
  PatternStepEngine engine;
  engine.set_patterns(make_patterns(random));
  std::vector<Table> tables;
  for (int t = 0; t < kTables; ++t) tables.push_back(make_table(random, t));

  const PickBets pick_bets;
  std::vector<PatternStepResult> rows;
  std::string reply;
  int next = 0;
  for (auto _ : state) {
    Table& table = tables[next];
    next = (next + 1) % kTables;
    table.games = table.games % kShoeGames + 1;  // a full shoe starts over
    const std::string_view shoe = std::string_view(table.shoe).substr(0, table.games);
    const std::string_view ox = std::string_view(table.ox).substr(0, table.ox_length[table.games - 1]);

    reply.clear();
    engine.evaluate_results(table.tid, shoe, ox, pick_bets, rows);
    append_json(reply, rows);
    reply.clear();
    engine.match_patterns(table.tid, ox, rows);
    append_json(reply, rows);
    benchmark::DoNotOptimize(reply.data());
  }
  state.counters["patterns"] = kPatterns;
  state.counters["tables"] = kTables;
}
BENCHMARK(BM_PatternRoundPerTable)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
