/*
 * Records events under one mutex and wakes waiters on each emit. wait_for claims records one at a
 * time through the parallel taken_ flags, so two waits for the same event get successive payloads.
 */
#include "common/shell/recording_event_sink.hpp"

namespace sorn::shell {

void RecordingEventSink::emit(std::string_view event, std::string payload_json) {
  {
    std::lock_guard lock(mutex_);
    // Both vectors grow under the same lock, which keeps taken_ parallel to records_.
    records_.push_back(Record{std::string(event), std::move(payload_json)});
    taken_.push_back(false);
  }
  arrived_.notify_all();
}

std::vector<RecordingEventSink::Record> RecordingEventSink::records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

std::vector<std::string> RecordingEventSink::payloads(std::string_view event) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> found;
  for (const Record& record : records_)
    if (record.event == event) found.push_back(record.payload);
  return found;
}

std::optional<std::string> RecordingEventSink::wait_for(std::string_view event,
                                                        std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  std::optional<std::string> payload;
  // The predicate is checked before waiting and again on each wake, so records emitted before the
  // call can still be claimed; on timeout, payload stays empty.
  arrived_.wait_for(lock, timeout, [&] {
    for (std::size_t i = 0; i < records_.size(); ++i) {
      if (!taken_[i] && records_[i].event == event) {
        taken_[i] = true;
        payload = records_[i].payload;
        return true;
      }
    }
    return false;
  });
  return payload;
}

}  // namespace sorn::shell
