/*
 * A bounded per-client queue between many broadcasting threads and one writer coroutine. push,
 * stop and end change Core under its mutex and wake the parked writer. next hands over up to
 * max_texts texts plus the skipped count and marks them in flight until written() clears that.
 * stopped parks on a second wait list until stop or end. Core is shared, so coroutines parked in
 * next or stopped keep it alive.
 */
#include "sorn/src/infrastructure/ws_broadcast/client_outbox.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <utility>

namespace sorn_lib::infrastructure::ws_broadcast {

namespace asio = boost::asio;
namespace detail = sorn::async::detail;

namespace {

// Checked before every wait: a cancelled coroutine's next wait would throw.
bool cancelled(const asio::cancellation_state& state) {
  return state.cancelled() != asio::cancellation_type::none;
}

}  // namespace

struct ClientOutbox::Core {
  Core(asio::any_io_executor ex, std::size_t cap) : executor(std::move(ex)), capacity(cap) {}

  asio::any_io_executor executor;
  std::mutex mutex;
  detail::WaitList writer;      // the writer, waiting for texts
  detail::WaitList stop_watch;  // waiting for a stop or the end
  std::deque<SignalText> queued;
  std::size_t capacity;
  std::size_t in_flight = 0;  // texts of the write under way
  std::uint64_t skipped = 0;
  bool stopping = false;
  bool ended = false;

  void after_abort() {}

  // Under the mutex.
  void add(SignalText text) {
    if (stopping || ended) return;
    queued.push_back(std::move(text));
    // Texts of the write under way still count. With capacity 256, in_flight 200 and 56 queued,
    // one more push makes 257, so the oldest queued text goes and skipped becomes 1. When
    // in_flight alone equals capacity, the text just added is the one dropped.
    if (queued.size() + in_flight > capacity) {
      queued.pop_front();
      ++skipped;
    }
  }
  void wake_writer() {
    if (!writer.empty()) writer.wake_all();
  }
};

ClientOutbox::ClientOutbox(asio::any_io_executor executor, std::size_t capacity)
    : core_(std::make_shared<Core>(std::move(executor), std::max<std::size_t>(capacity, 1))) {}

void ClientOutbox::push(SignalText text) {
  std::lock_guard lock(core_->mutex);
  core_->add(std::move(text));
  core_->wake_writer();
}

void ClientOutbox::push(std::span<const SignalText> texts) {
  std::lock_guard lock(core_->mutex);
  for (const auto& text : texts) core_->add(text);
  core_->wake_writer();
}

void ClientOutbox::stop() {
  std::lock_guard lock(core_->mutex);
  // A repeated stop, or a stop after end, does nothing; end still runs after a stop.
  if (core_->stopping || core_->ended) return;
  core_->stopping = true;
  core_->queued.clear();
  core_->wake_writer();
  core_->stop_watch.wake_all();
}

void ClientOutbox::end() {
  std::lock_guard lock(core_->mutex);
  if (core_->ended) return;
  core_->ended = true;
  core_->queued.clear();
  core_->wake_writer();
  core_->stop_watch.wake_all();
}

asio::awaitable<ClientOutbox::Batch> ClientOutbox::next(std::size_t max_texts) {
  // The local copy keeps Core alive while the coroutine is suspended, even if the outbox itself is
  // destroyed meanwhile.
  std::shared_ptr<Core> core = core_;
  Core* c = core.get();
  for (;;) {
    Batch batch;
    auto ready = [c, &batch, max_texts] {
      // End is checked before stop, so a connection both stopped and ended reports ended.
      if (c->ended) {
        batch.ended = true;
        return true;
      }
      if (c->stopping) {
        batch.stop = true;
        return true;
      }
      // A batch with no texts but a nonzero skipped count is still handed over, so the writer
      // learns of losses.
      if (c->queued.empty() && c->skipped == 0) return false;
      const std::size_t n = std::min(max_texts, c->queued.size());
      batch.texts.assign(std::make_move_iterator(c->queued.begin()),
                         std::make_move_iterator(c->queued.begin() + static_cast<std::ptrdiff_t>(n)));
      c->queued.erase(c->queued.begin(), c->queued.begin() + static_cast<std::ptrdiff_t>(n));
      // This replaces rather than adds: the previous batch counts as finished even if written()
      // was not called.
      c->in_flight = n;
      batch.skipped = std::exchange(c->skipped, 0);
      return true;
    };
    const auto cancel_state = co_await asio::this_coro::cancellation_state;
    if (cancelled(cancel_state)) co_return Batch{.ended = true};
    if (detail::ready_now(cancel_state, *c, ready)) co_return batch;
    auto [ec] = co_await detail::async_park(core, &Core::writer, 0, ready,
                                            asio::as_tuple(asio::use_awaitable));
    if (ec) co_return Batch{.ended = true};
    // A wake that filled nothing in batch goes back to waiting.
    if (batch.ended || batch.stop || !batch.texts.empty() || batch.skipped != 0) co_return batch;
  }
}

void ClientOutbox::written() {
  std::lock_guard lock(core_->mutex);
  core_->in_flight = 0;
}

asio::awaitable<bool> ClientOutbox::stopped() {
  std::shared_ptr<Core> core = core_;
  Core* c = core.get();
  for (;;) {
    bool stop = false;
    auto ready = [c, &stop] {
      stop = c->stopping;
      return c->stopping || c->ended;
    };
    const auto cancel_state = co_await asio::this_coro::cancellation_state;
    if (cancelled(cancel_state)) co_return false;
    if (detail::ready_now(cancel_state, *c, ready)) co_return stop;
    auto [ec] = co_await detail::async_park(core, &Core::stop_watch, 0, ready,
                                            asio::as_tuple(asio::use_awaitable));
    if (ec) co_return false;
  }
}

}  // namespace sorn_lib::infrastructure::ws_broadcast
