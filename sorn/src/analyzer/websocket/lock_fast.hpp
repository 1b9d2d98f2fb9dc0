#pragma once
// Taking an async reader-writer lock without a trip through the scheduler
// when it is free (the common case on the per-frame path); otherwise
// waiting as usual, in the lock's fair order.
#include "common/async/rw_lock.hpp"

#include <boost/asio/awaitable.hpp>

namespace sorn_lib::analyzer::websocket {

template <class T>
boost::asio::awaitable<typename sorn::async::RwLock<T>::ReadGuard> read_fast(sorn::async::RwLock<T>& lock) {
  if (auto guard = lock.try_read()) co_return std::move(*guard);
  co_return co_await lock.read();
}

template <class T>
boost::asio::awaitable<typename sorn::async::RwLock<T>::WriteGuard> write_fast(sorn::async::RwLock<T>& lock) {
  if (auto guard = lock.try_write()) co_return std::move(*guard);
  co_return co_await lock.write();
}

}  // namespace sorn_lib::analyzer::websocket
