/*
 * Keeps every adopted thread in one process-wide list so each is joined once. Finished threads are
 * joined when the next thread is adopted, and the rest by join_blocking_calls or by the list's
 * destructor at exit. Joins happen outside the mutex, so a slow join does not block another
 * adoption.
 */
#include "sorn_ruvu/src/net/blocking_call.hpp"

#include <atomic>
#include <list>
#include <memory>
#include <mutex>

namespace sorn_ruvu_lib::net {
namespace {

struct Adopted {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> finished;
};

// Joins what is left at the end of the process, so no thread outlives it.
struct Registry {
  std::mutex mutex;
  std::list<Adopted> threads;
  ~Registry() {
    for (auto& item : threads) item.thread.join();
  }
};

Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

void adopt_blocking_thread(std::thread thread, std::shared_ptr<std::atomic<bool>> finished) {
  std::list<Adopted> done;
  Registry& all = registry();
  {
    std::lock_guard lock(all.mutex);
    for (auto it = all.threads.begin(); it != all.threads.end();) {
      auto next = std::next(it);
      // A thread sets its flag only as its last step, so joining the spliced threads returns
      // almost at once. splice moves the list node without copying the thread.
      if (it->finished->load()) done.splice(done.end(), all.threads, it);
      it = next;
    }
    all.threads.push_back(Adopted{std::move(thread), std::move(finished)});
  }
  for (auto& item : done) item.thread.join();
}

void join_blocking_calls() {
  std::list<Adopted> taken;
  {
    Registry& all = registry();
    std::lock_guard lock(all.mutex);
    // Swapping empties the shared list under the lock, so threads adopted while these are joined
    // land in the fresh list.
    taken.swap(all.threads);
  }
  for (auto& item : taken) item.thread.join();
}

}  // namespace sorn_ruvu_lib::net
