#pragma once
// An event sink for tests: keeps every (event, payload) pair in order.
#include "common/shell/event_sink.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sorn::shell {

class RecordingEventSink : public EventSink {
 public:
  struct Record {
    std::string event;
    std::string payload;  // JSON text
  };

  void emit(std::string_view event, std::string payload_json) override;

  std::vector<Record> records() const;
  // Payloads of every record named `event`, in order.
  std::vector<std::string> payloads(std::string_view event) const;
  // The payload of the first record named `event` that was not yet returned
  // by wait_for; waits up to `timeout` for it to arrive.
  std::optional<std::string> wait_for(std::string_view event, std::chrono::milliseconds timeout);

 private:
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Record> records_;
  std::vector<bool> taken_;  // parallel to records_: handed out by wait_for
};

}  // namespace sorn::shell
