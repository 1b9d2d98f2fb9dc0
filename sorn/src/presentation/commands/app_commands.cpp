/*
 * Registers three inline commands with the router. Each reads its text arguments through Args,
 * returns the argument error as the reply when one is missing, and otherwise answers with a JSON
 * value.
 */
#include "sorn/src/presentation/commands/app_commands.hpp"

#include "common/log/log.hpp"
#include "sorn/src/app/version.hpp"

namespace sorn_lib::presentation::commands {

namespace json = boost::json;
using sorn::shell::Args;
using sorn::shell::Reply;

namespace {

constexpr const char* kTarget = "sorn_lib::presentation::commands";

// Exact words only; anything else ("warning", "ERROR") logs at info.
sorn::log::Level frontend_level(std::string_view word) {
  if (word == "error") return sorn::log::Level::error;
  if (word == "warn") return sorn::log::Level::warn;
  if (word == "debug") return sorn::log::Level::debug;
  return sorn::log::Level::info;
}

}  // namespace

void register_app_commands(sorn::shell::CommandRouter& router) {
  router.add_inline("greet", [](const Args& args) -> Reply {
    auto name = args.text("name");
    if (!name) return std::move(name).take_error();
    // The reply is the greeting text; the name "x" gives "Hello, x! Sorn is ready."
    return json::value("Hello, " + *name + "! Sorn is ready.");
  });

  router.add_inline("get_app_version", [](const Args&) -> Reply { return json::value(kAppVersion); });

  router.add_inline("log_from_frontend", [](const Args& args) -> Reply {
    auto level = args.text("level");
    if (!level) return std::move(level).take_error();
    auto message = args.text("message");
    // Both arguments are checked before logging, so a missing message logs nothing even when the
    // level is valid.
    if (!message) return std::move(message).take_error();
    SORN_LOG_AT(frontend_level(*level), kTarget, "[Frontend] {}", *message);
    // JSON null is the reply for success with no payload.
    return json::value(nullptr);
  });
}

}  // namespace sorn_lib::presentation::commands
