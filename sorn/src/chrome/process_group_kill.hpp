#pragma once
// kill_group() for a task: the kill waits until the child has been collected
// (up to seconds for a process stuck in the kernel), so it runs on the
// blocking pool and the task resumes on its own thread once it is done.
#include "sorn/src/chrome/chrome_process.hpp"

#include <boost/asio/awaitable.hpp>

namespace sorn_lib::chrome {

boost::asio::awaitable<void> kill_process_group(ChromeProcess process);

}  // namespace sorn_lib::chrome
