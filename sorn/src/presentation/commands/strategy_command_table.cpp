/*
 * Binds each strategy and option command name to its handler. Only get_strategy_definitions runs
 * inline, since it reads no state. Every other entry is a task whose lambda holds its own copy of
 * the state pointer, and the two that can change the active options also hold the event sink.
 * Argument checks happen inside each lambda, so a handler is reached only after its required
 * arguments have been read.
 */
#include "sorn/src/presentation/commands/strategy_command_table.hpp"

#include "sorn/src/presentation/commands/option_commands.hpp"
#include "sorn/src/presentation/commands/strategy_commands.hpp"

namespace sorn_lib::presentation::commands {

using sorn::shell::Args;
using sorn::shell::Reply;
using Task = boost::asio::awaitable<Reply>;

void register_strategy_commands(sorn::shell::CommandRouter& router, std::shared_ptr<app::AppState> state,
                                std::shared_ptr<sorn::shell::EventSink> events) {
  router.add_inline("get_strategy_definitions", [](const Args&) { return get_strategy_definitions(); });

  // These four read-only tasks ignore their arguments entirely.
  router.add_task("get_parse_strategy", [state](Args) -> Task { co_return co_await get_parse_strategy(state); });
  router.add_task("get_current_strategy_definition",
                  [state](Args) -> Task { co_return co_await get_current_strategy_definition(state); });
  router.add_task("get_strategy_commands", [state](Args) -> Task { co_return co_await get_strategy_commands(state); });
  router.add_task("get_strategy_options", [state](Args) -> Task { co_return co_await get_strategy_options(state); });

  router.add_task("set_parse_strategy", [state, events](Args args) -> Task {
    auto id = args.text("strategyId");
    if (!id.ok()) co_return std::move(id).take_error();
    co_return co_await set_parse_strategy(state, std::move(*id), events);
  });
  router.add_task("execute_strategy_command", [state](Args args) -> Task {
    auto command = args.text("command");
    if (!command.ok()) co_return std::move(command).take_error();
    // params is optional: an absent key passes nullopt instead of failing, while a missing command
    // stops the task above.
    co_return co_await execute_strategy_command(state, std::move(*command), args.optional("params"));
  });
  // options must read as an object; the event sink goes along, as it does for set_parse_strategy.
  router.add_task("set_strategy_options", [state, events](Args args) -> Task {
    auto options = args.object("options");
    if (!options.ok()) co_return std::move(options).take_error();
    co_return co_await set_strategy_options(state, std::move(*options), events);
  });
  // Gets no event sink, unlike set_parse_strategy.
  router.add_task("load_saved_options", [state](Args args) -> Task {
    auto id = args.text("strategyId");
    if (!id.ok()) co_return std::move(id).take_error();
    co_return co_await load_saved_options(state, std::move(*id));
  });
  router.add_task("set_http_filter_fields", [state](Args args) -> Task {
    // Both filter commands take a list of texts; an argument error from Args is returned
    // unchanged.
    auto fields = args.text_list("fields");
    if (!fields.ok()) co_return std::move(fields).take_error();
    co_return co_await set_http_filter_fields(state, std::move(*fields));
  });
  router.add_task("set_ws_filter_patterns", [state](Args args) -> Task {
    auto patterns = args.text_list("patterns");
    if (!patterns.ok()) co_return std::move(patterns).take_error();
    co_return co_await set_ws_filter_patterns(state, std::move(*patterns));
  });
}

}  // namespace sorn_lib::presentation::commands
