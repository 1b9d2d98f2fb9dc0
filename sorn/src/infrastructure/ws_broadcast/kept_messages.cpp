#include "sorn/src/infrastructure/ws_broadcast/kept_messages.hpp"

#include <mutex>

namespace sorn_lib::infrastructure::ws_broadcast {

void TextSlot::set(SignalText text) {
  std::unique_lock lock(mutex_);
  text_.swap(text);
  // The old text, if any, is released after the lock.
}

SignalText TextSlot::get() const {
  std::shared_lock lock(mutex_);
  return text_;
}

void SnapshotMap::set(std::string_view table_id, SignalText text) {
  std::unique_lock lock(mutex_);
  texts_.update(table_id).swap(text);
  // The old text, if any, is released after the lock.
}

std::vector<SignalText> SnapshotMap::copy() const {
  std::shared_lock lock(mutex_);
  std::vector<SignalText> out;
  out.reserve(texts_.size());
  texts_.for_each([&](const std::string&, const SignalText& text) { out.push_back(text); });
  return out;
}

}  // namespace sorn_lib::infrastructure::ws_broadcast
