/*
 * Holds the connected clients' outboxes under one mutex and pushes each broadcast text into all of
 * them on the caller's thread. stop_run raises a high-water mark that join() checks, so a client
 * accepted for a run that is already stopped gets stopped as it joins.
 */
#include "sorn/src/infrastructure/ws_broadcast/signal_fanout.hpp"

#include <algorithm>

namespace sorn_lib::infrastructure::ws_broadcast {

std::uint64_t SignalFanout::begin_run() {
  std::lock_guard lock(mutex_);
  return ++last_run_;
}

void SignalFanout::stop_run(std::uint64_t run) {
  std::lock_guard lock(mutex_);
  // std::max keeps the mark from falling: stopping run 3 and then run 2 leaves it at 3.
  stopped_through_ = std::max(stopped_through_, run);
  for (const auto& client : clients_)
    if (client.run <= run) client.outbox->stop();
}

void SignalFanout::join(std::uint64_t run, std::shared_ptr<ClientOutbox> outbox) {
  std::lock_guard lock(mutex_);
  if (run <= stopped_through_) outbox->stop();
  clients_.push_back(Client{run, std::move(outbox)});
}

void SignalFanout::leave(const ClientOutbox& outbox) {
  std::lock_guard lock(mutex_);
  std::erase_if(clients_, [&](const Client& client) { return client.outbox.get() == &outbox; });
}

void SignalFanout::send(SignalText text) {
  std::lock_guard lock(mutex_);
  for (const auto& client : clients_) client.outbox->push(text);
}

void SignalFanout::send(std::span<const SignalText> texts) {
  std::lock_guard lock(mutex_);
  for (const auto& client : clients_) client.outbox->push(texts);
}

}  // namespace sorn_lib::infrastructure::ws_broadcast
