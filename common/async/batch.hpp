#pragma once
// Items handed in from any thread and taken out together by one consumer
// turn, in the order they came. add() says when an item opens a new batch:
// only then does the caller schedule a take(), so a burst costs one wake-up.
#include <mutex>
#include <utility>
#include <vector>

namespace sorn::async {

template <class T>
class Batch {
 public:
  // True when the caller must schedule a take() for this item.
  bool add(T item) {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(item));
    if (scheduled_) return false;
    scheduled_ = true;
    return true;
  }

  // Everything added so far; the next add() opens a new batch.
  std::vector<T> take() {
    std::lock_guard lock(mutex_);
    scheduled_ = false;
    return std::exchange(items_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<T> items_;
  bool scheduled_ = false;
};

}  // namespace sorn::async
