#include "sorn/src/chrome/process_group_kill.hpp"

#include "common/async/offload.hpp"

namespace sorn_lib::chrome {

boost::asio::awaitable<void> kill_process_group(ChromeProcess process) {
  co_await sorn::async::offload([process] { process.kill_group(); });
}

}  // namespace sorn_lib::chrome
