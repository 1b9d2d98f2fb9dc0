#include "sorn_ruvu/src/app/board_commands.hpp"

namespace sorn_ruvu_lib::app {

using sorn::shell::Args;
using sorn::shell::Reply;

void register_board_commands(sorn::shell::CommandRouter& router, bool sample_mode) {
  router.add_inline("is_sample_mode", [sample_mode](const Args&) -> Reply { return boost::json::value(sample_mode); });
}

}  // namespace sorn_ruvu_lib::app
