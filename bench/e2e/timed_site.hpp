#pragma once
// The site both runs of the bench load: an evo lobby of `tables` tables,
// then, once the page subscribes, `frames` numbered balance frames (about
// 600 bytes; frame n carries the balance n) at `rate` a second.
#include "fixtures/fake_game_site.hpp"

#include <string>

namespace sorn_bench {

struct BenchSettings {
  int frames = 5000;
  int rate = 1000;
  int tables = 50;
};

std::string numbered_balance_frame(int number);
sorn_test::FakeGameSite::Options timed_balance_site(const BenchSettings& settings);

}  // namespace sorn_bench
