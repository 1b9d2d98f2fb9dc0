/*
 * Opens the option store on a worker thread and, on success, stores it in AppState. It then hands
 * the application handle to the strategy manager. A storage failure is only logged, and the handle
 * is handed over either way. setup_app resolves the data folder and blocks until the task ends.
 */
#include "sorn/src/app/setup_sequence.hpp"

#include "sorn/src/app/data_folder.hpp"

#include "common/async/offload.hpp"
#include "common/async/runtime.hpp"
#include "common/log/log.hpp"

namespace sorn_lib::app {
namespace {
constexpr std::string_view kTarget = "sorn_lib";
// A second log target; the storage success line is logged under it.
constexpr std::string_view kStateTarget = "sorn_lib::presentation::commands";
}  // namespace

boost::asio::awaitable<void> app_setup_task(std::filesystem::path data_folder, std::shared_ptr<AppState> state,
                                            analyzer::strategy::AppHandle app) {
  // Opening creates the folder and the table: file IO, off the frame thread.
  auto open = [&data_folder] { return storage::open_option_storage(data_folder); };
  // Runs the blocking file work on a worker; the lambda captures data_folder by reference, so this
  // co_await must finish before the frame ends.
  auto opened = co_await sorn::async::offload(std::move(open));
  if (opened.ok()) {
    {
      auto slot = co_await state->option_storage->write();
      *slot = std::move(*opened);
    }
    SORN_LOG_INFO(kStateTarget, "[AppState] Option storage initialized");
    SORN_LOG_INFO(kTarget, "[APP-SETUP] Storage initialized successfully");
  } else {
    SORN_LOG_ERROR(kTarget, "[APP-SETUP] Failed to init storage: {}", opened.error());
  }

  // The write lock keeps commands from seeing the manager before it has the handle.
  auto manager = co_await state->strategy_manager->write();
  manager->set_app_handle(std::move(app));
  SORN_LOG_INFO(kTarget, "[APP-SETUP] AppHandle injected into StrategyManager");
}

void setup_app(sorn::async::Runtime& runtime, std::shared_ptr<AppState> state, analyzer::strategy::AppHandle app) {
  // The data folder is resolved on the calling thread before the task starts.
  runtime.block_on(app_setup_task(resolve_data_folder(), std::move(state), std::move(app)));
}

}  // namespace sorn_lib::app
