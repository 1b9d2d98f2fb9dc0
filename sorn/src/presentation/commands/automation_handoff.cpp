/*
 * Carries strategy command options to the automation scheduler held in AppState.
 * update_automation_from_options reads four keys with type-checked fallbacks and awaits the config
 * update, logging a failure instead of returning it. start_automation builds an engine runner over
 * AppState's browser handles and awaits start_scheduler with it.
 */
#include "sorn/src/presentation/commands/automation_handoff.hpp"

#include "sorn/src/automation/engine_runner.hpp"

#include "common/log/log.hpp"

namespace sorn_lib::presentation::commands {

namespace {

constexpr std::string_view kTarget = "sorn_lib::presentation::commands";

std::string text_or(const boost::json::object& options, std::string_view key, std::string_view fallback) {
  const boost::json::value* value = options.if_contains(key);
  // Only a JSON string counts; a number or null gives the fallback, so automation_cron: 5 becomes
  // "".
  return value && value->is_string() ? std::string(value->get_string()) : std::string(fallback);
}

}  // namespace

boost::asio::awaitable<bool> update_automation_from_options(std::shared_ptr<app::AppState> state,
                                                            const boost::json::object& options) {
  const boost::json::value* enabled_value = options.if_contains("automation_enabled");
  // Enabled only for a JSON true; the text "true" or the number 1 counts as false.
  const bool enabled = enabled_value && enabled_value->is_bool() && enabled_value->get_bool();
  std::string cron = text_or(options, "automation_cron", "");
  std::string workflow = text_or(options, "automation_workflow", "");
  std::string policy = text_or(options, "automation_concurrency", "skip");
  const auto updated = co_await state->automation->update_automation_config(enabled, std::move(cron),
                                                                            std::move(workflow), std::move(policy));
  if (!updated.ok()) SORN_LOG_WARN(kTarget, "[Command] Failed to update automation config: {}", updated.error());
  // The value read is returned even when the scheduler refused the config, so the caller sees what
  // was asked for, not what was applied.
  co_return enabled;
}

boost::asio::awaitable<void> start_automation(std::shared_ptr<app::AppState> state,
                                              analyzer::strategy::AppHandle app) {
  workflow::ManagerHandles handles{state->cdp_manager, state->target_manager};
  // A named local: an aggregate temporary inside a co_await is destroyed
  // twice by GCC 12.
  automation::WorkflowRunner runner = automation::engine_runner(std::move(handles), std::move(app));
  co_await state->automation->start_scheduler(std::move(runner));
}

}  // namespace sorn_lib::presentation::commands
