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

std::mutex g_mutex;
std::list<Adopted> g_threads;

}  // namespace

void adopt_blocking_thread(std::thread thread, std::shared_ptr<std::atomic<bool>> finished) {
  std::list<Adopted> done;
  {
    std::lock_guard lock(g_mutex);
    for (auto it = g_threads.begin(); it != g_threads.end();) {
      auto next = std::next(it);
      if (it->finished->load()) done.splice(done.end(), g_threads, it);
      it = next;
    }
    g_threads.push_back(Adopted{std::move(thread), std::move(finished)});
  }
  for (auto& item : done) item.thread.join();
}

void join_blocking_calls() {
  std::list<Adopted> all;
  {
    std::lock_guard lock(g_mutex);
    all.swap(g_threads);
  }
  for (auto& item : all) item.thread.join();
}

}  // namespace sorn_ruvu_lib::net
