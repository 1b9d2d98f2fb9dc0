/*
 * Points the process-wide log sink at a shared list of messages for as long as a LogCapture lives,
 * so tests can search the list or block until lines appear. The sink lambda holds its own
 * shared_ptr to the Store, so a log call that runs late still writes into live memory. The
 * destructor installs a sink that drops everything and clears the filter. Every access to the list
 * takes the Store's mutex.
 */
#include "log_capture.hpp"

#include "common/log/log.hpp"

#include <condition_variable>
#include <mutex>

namespace broadcast_test {

struct LogCapture::Store {
  mutable std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> messages;
};

LogCapture::LogCapture() : store_(std::make_shared<Store>()) {
  sorn::log::set_filter("trace");
  sorn::log::set_sink([store = store_](const sorn::log::Record& record) {
    {
      std::lock_guard lock(store->mutex);
      store->messages.emplace_back(record.message);
    }
    // Each new line wakes every waiter after the lock is released.
    store->changed.notify_all();
  });
}

LogCapture::~LogCapture() {
  sorn::log::set_sink([](const sorn::log::Record&) {});
  sorn::log::set_filter("");
}

std::vector<std::string> LogCapture::lines_with(std::string_view needle) const {
  std::lock_guard lock(store_->mutex);
  std::vector<std::string> out;
  for (const auto& message : store_->messages)
    if (message.find(needle) != std::string::npos) out.push_back(message);
  return out;
}

bool LogCapture::wait_for(std::string_view needle, std::size_t count,
                          std::chrono::milliseconds limit) const {
  std::unique_lock lock(store_->mutex);
  // The predicate recounts the whole list on every wake-up. The call returns false if the limit
  // runs out before count matching lines are seen.
  return store_->changed.wait_for(lock, limit, [&] {
    std::size_t found = 0;
    for (const auto& message : store_->messages)
      if (message.find(needle) != std::string::npos) ++found;
    return found >= count;
  });
}

}  // namespace broadcast_test
