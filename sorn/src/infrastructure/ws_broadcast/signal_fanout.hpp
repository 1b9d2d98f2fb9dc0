#pragma once
// Every connected client's outbox, so that a broadcast text goes straight
// into each of them, in order, on the broadcasting thread. Clients belong to
// the listener run that accepted them; stopping a run stops its clients,
// also one that registers after the stop.
#include "sorn/src/infrastructure/ws_broadcast/client_outbox.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace sorn_lib::infrastructure::ws_broadcast {

class SignalFanout {
 public:
  // A new run's id; runs are numbered upwards.
  std::uint64_t begin_run();
  // Stops every client of `run` and of the runs before it.
  void stop_run(std::uint64_t run);

  // Texts reach `outbox` from now on, until leave().
  void join(std::uint64_t run, std::shared_ptr<ClientOutbox> outbox);
  void leave(const ClientOutbox& outbox);

  // Never waits. With no client the texts are dropped. Texts given together
  // wait together in every outbox, in this order.
  void send(SignalText text);
  void send(std::span<const SignalText> texts);

 private:
  struct Client {
    std::uint64_t run;
    std::shared_ptr<ClientOutbox> outbox;
  };

  std::mutex mutex_;
  std::vector<Client> clients_;
  std::uint64_t last_run_ = 0;
  std::uint64_t stopped_through_ = 0;  // every run up to this one is stopped
};

}  // namespace sorn_lib::infrastructure::ws_broadcast
