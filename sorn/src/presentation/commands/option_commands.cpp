/*
 * Implements the strategy option commands over two shared slots. The strategy_manager's active
 * strategy holds the live options, and the option_storage keeps them as text per strategy id.
 * Values go to text through option_value_to_text when saved and come back through
 * option_text_to_value when loaded. Storage calls run through offload while the storage read guard
 * is held. set_strategy_options also drives the automation scheduler for evo and prog, while the
 * type_c list setters change only the live options.
 */
#include "sorn/src/presentation/commands/option_commands.hpp"

#include "sorn/src/presentation/commands/automation_handoff.hpp"
#include "sorn/src/presentation/commands/option_text.hpp"

#include "common/async/offload.hpp"
#include "common/json/writer.hpp"
#include "common/log/log.hpp"

namespace sorn_lib::presentation::commands {
namespace {

constexpr std::string_view kTarget = "sorn_lib::presentation::commands";
constexpr std::string_view kTypeCOnly = "Type-C 전략에서만 사용 가능합니다.";

// Every object reply goes through sort_keys, so get_strategy_options and load_saved_options answer
// in one key order, whatever order the map was built in.
boost::json::value sorted(boost::json::object map) {
  boost::json::value out(std::move(map));
  sorn::json::sort_keys(out);
  return out;
}

boost::asio::awaitable<sorn::Result<void>> save_all(StatePtr state, std::string_view strategy_id,
                                                    const boost::json::object& options) {
  auto slot = co_await state->option_storage->read();
  if (!slot->has_value()) co_return sorn::fail("Storage not initialized");
  // Each option becomes a key and text pair. A bool becomes true or false, a string its raw
  // characters, and anything else its JSON text; a list ["a"] is stored as the text ["a"].
  std::vector<std::pair<std::string, std::string>> texts;
  texts.reserve(options.size());
  for (const auto& entry : options) texts.emplace_back(std::string(entry.key()), option_value_to_text(entry.value()));
  // SQLite blocks (a busy database waits up to its time-out): off the frame
  // thread, with the slot held so the store is not replaced meanwhile.
  auto save = [storage = **slot, strategy_id, &texts] { return storage->save_options(strategy_id, texts); };
  // texts is captured by reference. It stays alive because this frame waits for the offload to
  // finish before returning.
  co_return co_await sorn::async::offload(std::move(save));
}

// Replaces one list option of type_c, keeping the others as they are.
boost::asio::awaitable<CommandReply> set_type_c_list(StatePtr state, std::string_view key,
                                                     std::vector<std::string> texts) {
  auto manager = co_await state->strategy_manager->write();
  // The write guard covers both the id check and the replacement, so the active strategy cannot
  // change between them.
  if (manager->strategy().id() != "type_c") co_return sorn::fail(std::string(kTypeCOnly));
  auto options = manager->strategy().get_options();
  boost::json::array list;
  for (auto& text : texts) list.emplace_back(std::move(text));
  // get_options hands back the whole map, and the whole map is set again. The new list replaces
  // any earlier one under key, and all other keys are written back unchanged.
  options[key] = std::move(list);
  manager->strategy().set_options(std::move(options));
  co_return boost::json::value(nullptr);
}

}  // namespace

boost::asio::awaitable<sorn::Result<std::map<std::string, std::string>>> load_saved_option_texts(
    StatePtr state, std::string strategy_id) {
  auto slot = co_await state->option_storage->read();
  if (!slot->has_value()) co_return sorn::fail("Storage not initialized");
  // strategy_id is captured by reference and kept alive by this frame until the offload completes.
  auto load = [storage = **slot, &strategy_id] { return storage->load_options(strategy_id); };
  co_return co_await sorn::async::offload(std::move(load));
}

boost::asio::awaitable<sorn::Result<boost::json::object>> load_saved_options_typed(StatePtr state,
                                                                                  std::string strategy_id) {
  auto texts = co_await load_saved_option_texts(state, std::move(strategy_id));
  if (!texts.ok()) co_return std::move(texts).take_error();
  boost::json::object typed;
  // Each stored text is typed on its own. For example, true becomes a bool, 42 an int64, 1.5 a
  // double, and abc stays a string.
  for (const auto& [key, text] : *texts) typed[key] = option_text_to_value(text);
  co_return typed;
}

boost::asio::awaitable<CommandReply> get_strategy_options(StatePtr state) {
  auto manager = co_await state->strategy_manager->read();
  // The reply is a copy of the live options, sorted; nothing is read from storage.
  co_return sorted(manager->strategy().get_options());
}

boost::asio::awaitable<CommandReply> set_strategy_options(StatePtr state, boost::json::object options,
                                                          analyzer::strategy::AppHandle app) {
  // The id is read, the map applied and stored under one guard: a selection
  // in between would otherwise store the map under the old id.
  auto manager = co_await state->strategy_manager->write();
  const std::string strategy_id(manager->strategy().id());
  // Options are applied before saving, so a failed save leaves them live but not stored.
  manager->strategy().set_options(options);
  // One transaction: a failure stores none of this call's options.
  if (auto saved = co_await save_all(state, strategy_id, options); !saved.ok())
    SORN_LOG_WARN(kTarget, "[Command] Failed to save options to storage: {}", saved.error());
  // For any other strategy id, the automation scheduler is left untouched.
  if (strategy_id == "evo" || strategy_id == "prog") {
    // The strategy_manager write guard is still held while automation is updated, started or
    // stopped.
    const bool enabled = co_await update_automation_from_options(state, options);
    if (enabled)
      co_await start_automation(state, app);
    else
      co_await state->automation->stop_scheduler();
  }
  co_return boost::json::value(nullptr);
}

boost::asio::awaitable<CommandReply> load_saved_options(StatePtr state, std::string strategy_id) {
  auto typed = co_await load_saved_options_typed(state, std::move(strategy_id));
  // The error text is dropped here; only direct callers of load_saved_options_typed see it.
  co_return sorted(typed.ok() ? std::move(*typed) : boost::json::object{});
}

boost::asio::awaitable<CommandReply> set_http_filter_fields(StatePtr state, std::vector<std::string> fields) {
  // Both setters forward to set_type_c_list and differ only in the option key they replace.
  return set_type_c_list(std::move(state), "http_target_fields", std::move(fields));
}

boost::asio::awaitable<CommandReply> set_ws_filter_patterns(StatePtr state, std::vector<std::string> patterns) {
  return set_type_c_list(std::move(state), "ws_patterns", std::move(patterns));
}

}  // namespace sorn_lib::presentation::commands
