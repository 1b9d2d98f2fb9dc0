#pragma once
// The board's one engine behind its own lock. Every pattern command holds
// `lock` from before its engine call until its reply text is complete, so an
// operation and the writing of its reply are atomic to the others.
#include "sorn_ruvu/src/pattern_step/engine.hpp"

#include <mutex>
#include <vector>

namespace sorn_ruvu_lib::pattern_step {

struct PatternEngine {
  std::mutex lock;
  PatternStepEngine engine;
  std::vector<PatternStepResult> rows;  // reused by the row commands, under `lock`
};

}  // namespace sorn_ruvu_lib::pattern_step
