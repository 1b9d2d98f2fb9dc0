#pragma once
// The attach sequence for Target.targetCreated: store and announce the
// target; for "page" and "iframe" targets open a flat session and prepare
// it for capture (runtime, interceptor for later documents and the current
// one, pattern table, exposure of sockets that already exist, last of all
// Network.enable). Every failure is logged and swallowed. The caller (the
// event loop) awaits it before taking its next event.
#include "common/shell/event_sink.hpp"
#include "sorn/src/cdp/cdp_slot.hpp"
#include "sorn/src/cdp/messages.hpp"
#include "sorn/src/cdp_target/target_manager.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <memory>
#include <optional>

namespace sorn_lib::cdp {

// Holds the slot's read lock from the attach to the end, so a writer of the
// slot (exit, a new launch) waits for the sequence.
boost::asio::awaitable<void> handle_target_created(std::shared_ptr<sorn::shell::EventSink> app, CdpEvent event,
                                                   SharedCdpManagerSlot cdp_manager,
                                                   std::shared_ptr<cdp_target::TargetManager> targets);

// The TargetInfo of a targetCreated event's params.targetInfo, field by
// field (texts empty and `attached` false when absent or mistyped).
TargetInfo target_info_from_event(const boost::json::object& target_info);

// Entries of a Runtime.getProperties result whose `name` is an unsigned
// 64-bit decimal ("+" allowed once in front, leading zeros allowed): the
// index properties. nullopt when `properties` is not an array.
std::optional<std::uint64_t> count_index_properties(const boost::json::value* properties);

}  // namespace sorn_lib::cdp
