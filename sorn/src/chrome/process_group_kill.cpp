#include "sorn/src/chrome/process_group_kill.hpp"

#include "common/async/offload.hpp"

#include <utility>

namespace sorn_lib::chrome {

boost::asio::awaitable<void> kill_process_group(ChromeProcess process) {
  // A named local: GCC 12 destroys a capturing lambda built inside the
  // co_await expression twice, releasing the process handle once too often.
  auto kill = [process = std::move(process)] { process.kill_group(); };
  co_await sorn::async::offload(std::move(kill));
}

}  // namespace sorn_lib::chrome
