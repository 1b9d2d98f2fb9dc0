#pragma once
// The eight engine commands of the board: set_patterns, match_patterns,
// evaluate_results, set_pattern_step, get_pattern_results, get_pattern_stats,
// get_step_stats, get_chunk_candidates. All run inline; each replies with a
// JSON text (a JSON string value) and takes `engine`'s lock for its body.
// Arguments are taken in order and the first bad one rejects the call before
// anything changes.
#include "common/shell/command_router.hpp"
#include "sorn_ruvu/src/pattern_step/pattern_engine.hpp"

#include <memory>

namespace sorn_ruvu_lib::pattern_step {

void register_pattern_commands(sorn::shell::CommandRouter& router, std::shared_ptr<PatternEngine> engine);

}  // namespace sorn_ruvu_lib::pattern_step
