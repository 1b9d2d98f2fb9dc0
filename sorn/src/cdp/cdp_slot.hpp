#pragma once
// The shared slot through which the program reaches the current browser:
// an optional CdpManager behind an async reader-writer lock. Users take the
// read lock and borrow the manager for the length of their requests; launch,
// close and exit take the write lock to store or take it out.
#include "common/async/rw_lock.hpp"
#include "sorn/src/cdp/request_manager.hpp"

#include <memory>
#include <optional>

namespace sorn_lib::cdp {

using CdpManagerSlot = sorn::async::RwLock<std::optional<CdpManager>>;
using SharedCdpManagerSlot = std::shared_ptr<CdpManagerSlot>;

inline SharedCdpManagerSlot make_cdp_manager_slot(sorn::async::Executor executor) {
  return std::make_shared<CdpManagerSlot>(std::move(executor), std::nullopt);
}

}  // namespace sorn_lib::cdp
