#pragma once
// A text learnt once and then kept: the first value stored stays. Shared by
// reference count so tasks of the strategy can read it too.
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>

namespace sorn_lib::prog {

class OnceText {
 public:
  std::optional<std::string> get() const {
    std::shared_lock lock(mutex_);
    return value_;
  }
  bool has_value() const {
    std::shared_lock lock(mutex_);
    return value_.has_value();
  }
  // False (and nothing changes) when a value is already kept.
  bool set_once(std::string value) {
    std::unique_lock lock(mutex_);
    if (value_) return false;
    value_ = std::move(value);
    return true;
  }

 private:
  mutable std::shared_mutex mutex_;
  std::optional<std::string> value_;
};

}  // namespace sorn_lib::prog
