#pragma once
// Parking for the async primitives: a coroutine that cannot go on yet leaves
// its completion handler here and is resumed by a later wake. Every wait
// honours Asio per-operation cancellation: a cancelled waiter is taken out
// of its list and completes with operation_aborted.
//
// Racing a wait against a timer with `||` on a context with several threads
// needs a strand (Runtime's tasks have one; RwLock::write_for makes one):
// Asio's cancellation slots are not safe to emit from one thread while the
// operation completes on another.
//
// A parked waiter keeps its primitive's state alive until it is woken or
// cancelled; like Asio's I/O objects, a primitive with parked waiters must
// not outlive the context of its executor. When that context shuts down,
// its parked waiters are destroyed without running, as Asio does with its
// own pending operations: a coroutine parked on a primitive that its own
// frame keeps alive would otherwise never be freed.
//
// A primitive keeps its state in a shared core with `mutex`, `executor` and
// `void after_abort()` (called under the mutex when a waiter left by
// cancellation, so the primitive can hand its turn to the next one).
#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/cancellation_state.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/execution/context.hpp>
#include <boost/asio/execution_context.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/system/error_code.hpp>

#include <cstdint>
#include <iterator>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace sorn::async::detail {

namespace asio = boost::asio;
using boost::system::error_code;

// Waiters in arrival order. Called only with the owning core's mutex held;
// completions are posted, so no handler ever runs under that mutex.
class WaitList {
 public:
  using Handler = asio::any_completion_handler<void(error_code)>;

  std::uint64_t push(int kind, Handler handler, asio::any_io_executor executor) {
    std::uint64_t id = ++last_id_;
    entries_.push_back(Entry{id, kind, std::move(handler), std::move(executor)});
    return id;
  }

  bool empty() const { return entries_.empty(); }
  int front_kind() const { return entries_.front().kind; }

  // The first waiter goes on (its turn was granted or something changed).
  void wake_front() {
    Entry entry = std::move(entries_.front());
    entries_.pop_front();
    complete(std::move(entry), error_code{});
  }

  void wake_all() {
    while (!entries_.empty()) wake_front();
  }

  // Takes every waiter out without running it (the context is shutting down).
  std::list<Handler> release() {
    std::list<Handler> handlers;
    for (auto& entry : entries_) handlers.push_back(std::move(entry.handler));
    entries_.clear();
    return handlers;
  }

  // Whether this list is already known to `context`'s shutdown.
  bool watched_by(const asio::execution_context& context) const { return watched_by_ == &context; }
  void set_watched_by(const asio::execution_context& context) { watched_by_ = &context; }

  // Takes a cancelled waiter out; false when it was already woken.
  bool abort(std::uint64_t id) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->id == id) {
        Entry entry = std::move(*it);
        entries_.erase(it);
        complete(std::move(entry), asio::error::operation_aborted);
        return true;
      }
    }
    return false;
  }

 private:
  struct Entry {
    std::uint64_t id;
    int kind;
    Handler handler;
    asio::any_io_executor executor;  // the waiter's own, with work tracked
  };

  static void complete(Entry entry, error_code ec) {
    asio::post(entry.executor, [handler = std::move(entry.handler), ec]() mutable {
      std::move(handler)(ec);
    });
  }

  std::list<Entry> entries_;
  std::uint64_t last_id_ = 0;
  const asio::execution_context* watched_by_ = nullptr;
};

// A context's wait lists that ever parked a waiter, emptied when the context
// shuts down. Lists are held through their primitive's core, weakly.
class ParkedWaiters : public asio::execution_context::service {
 public:
  static inline asio::execution_context::id id;

  explicit ParkedWaiters(asio::execution_context& context) : asio::execution_context::service(context) {}

  // Called with the core's mutex held.
  template <class Core>
  void watch(const std::shared_ptr<Core>& core, WaitList& list) {
    std::lock_guard lock(mutex_);
    if (shut_down_) return;
    if (lists_.size() >= sweep_at_) {
      std::erase_if(lists_, [](const auto& item) { return item.second.owner.expired(); });
      sweep_at_ = 2 * lists_.size() + 64;
    }
    lists_[&list] = Watched{core, &core->mutex};
  }

 private:
  struct Watched {
    std::weak_ptr<void> owner;  // the primitive's core, which holds the list
    std::mutex* mutex;          // the core's
  };

  // Destroying a handler destroys its coroutine frame, which may free other
  // cores (their lists are then skipped) or the one being released (its
  // handlers were moved out first).
  void shutdown() override {
    std::unordered_map<WaitList*, Watched> lists;
    {
      std::lock_guard lock(mutex_);
      shut_down_ = true;
      lists.swap(lists_);
    }
    for (auto& [list, watched] : lists) {
      std::list<WaitList::Handler> handlers;  // destroyed after the core's lock is let go
      if (auto owner = watched.owner.lock()) {
        std::lock_guard core_lock(*watched.mutex);
        handlers = list->release();
      }
    }
  }

  std::mutex mutex_;
  std::unordered_map<WaitList*, Watched> lists_;
  std::size_t sweep_at_ = 64;
  bool shut_down_ = false;
};

// Removes the waiter `id` from `list` when its operation is cancelled. Holds
// the core weakly: a slot may outlive the wait, and a late signal for a
// waiter that already left finds nothing to do.
template <class Core>
struct AbortOnCancel {
  std::weak_ptr<Core> core;
  WaitList* list;
  std::uint64_t id;

  void operator()(asio::cancellation_type) const {
    auto owner = core.lock();
    if (!owner) return;
    std::lock_guard lock(owner->mutex);
    if (list->abort(id)) owner->after_abort();
  }
};

// The fast path of a wait: `ready()` under the core's mutex, without
// suspending the caller. A wait that can go on at once then completes inline
// instead of through a post to the scheduler. A caller whose coroutine was
// cancelled takes the slow path, which reports the cancellation as before,
// and takes nothing.
template <class Core, class Ready>
bool ready_now(const asio::cancellation_state& state, Core& core, Ready& ready) {
  if (state.cancelled() != asio::cancellation_type::none) return false;
  std::lock_guard lock(core.mutex);
  return ready();
}

// Completes at once when `ready()` (called under the core's mutex) says the
// caller may go on; otherwise parks the caller on `list` until a wake.
// Completion with success means "look again" or "your turn was granted",
// depending on the primitive.
template <class Core, class Ready, class Token>
auto async_park(std::shared_ptr<Core> core, WaitList Core::*list, int kind, Ready ready,
                Token&& token) {
  return asio::async_initiate<Token, void(error_code)>(
      [core = std::move(core), list, kind, ready = std::move(ready)](auto handler) mutable {
        auto executor = asio::get_associated_executor(handler, core->executor);
        asio::any_io_executor tracked =
            asio::prefer(executor, asio::execution::outstanding_work.tracked);
        std::unique_lock lock(core->mutex);
        if (ready()) {
          lock.unlock();
          asio::post(tracked, [handler = std::move(handler)]() mutable {
            std::move(handler)(error_code{});
          });
          return;
        }
        WaitList::Handler erased(std::move(handler));
        auto slot = erased.get_cancellation_slot();
        WaitList& waiters = (*core).*list;
        auto& context = asio::query(tracked, asio::execution::context);
        if (!waiters.watched_by(context)) {
          asio::use_service<ParkedWaiters>(context).watch(core, waiters);
          waiters.set_watched_by(context);
        }
        std::uint64_t id = waiters.push(kind, std::move(erased), std::move(tracked));
        if (slot.is_connected())
          slot.template emplace<AbortOnCancel<Core>>(AbortOnCancel<Core>{core, &waiters, id});
      },
      token);
}

}  // namespace sorn::async::detail
