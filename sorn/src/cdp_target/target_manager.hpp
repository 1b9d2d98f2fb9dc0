#pragma once
// TargetManager: what is known of the browser's targets. Two maps, each
// behind its own async reader-writer lock: target id -> TargetEntry and
// flat session id -> target id (page-level events carry only the session).
// Lock order: targets before sessions; no lock is held across a call out,
// and every result is a copy. One registry lives as long as the program;
// hold it by std::shared_ptr.
#include "common/async/rw_lock.hpp"
#include "sorn/src/cdp/frontend_records.hpp"
#include "sorn/src/cdp/messages.hpp"
#include "sorn/src/cdp_target/execution_context_info.hpp"

#include <boost/asio/awaitable.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sorn_lib::cdp_target {

enum class TargetState { Discovered, Attached };

struct TargetEntry {
  cdp::TargetInfo info;
  std::vector<ExecutionContextInfo> contexts;  // in the order added, one per context id
  std::optional<std::string> session_id;
  TargetState state = TargetState::Discovered;  // Attached once a session is recorded, for good
};

class TargetManager {
 public:
  explicit TargetManager(sorn::async::Executor executor);

  // New entry (Discovered, no contexts) or only its info replaced.
  boost::asio::awaitable<void> upsert_target(cdp::TargetInfo info);
  // Drops the entry and its current session mapping.
  boost::asio::awaitable<void> remove_target(std::string target_id);
  boost::asio::awaitable<std::optional<TargetEntry>> get_target(std::string target_id);
  // Marks an existing entry Attached on `session_id`; maps the session to
  // the target whether or not the entry exists.
  boost::asio::awaitable<void> set_target_session(std::string target_id, std::string session_id);
  boost::asio::awaitable<std::optional<std::string>> get_target_id_by_session(std::string session_id);
  // Attached entries only, in no particular order.
  boost::asio::awaitable<std::vector<TargetEntry>> get_all_targets();

  // Ignored for unknown targets; a context id already present is kept as it was.
  boost::asio::awaitable<void> add_execution_context(std::string target_id, ExecutionContextInfo context);
  boost::asio::awaitable<void> remove_execution_context(std::string target_id, std::int64_t context_id);
  boost::asio::awaitable<void> clear_execution_contexts(std::string target_id);
  // The target's contexts other than its main-frame default context, which
  // callers reach by evaluating without a context id.
  boost::asio::awaitable<std::vector<ExecutionContextInfo>> get_execution_contexts(std::string target_id);

  boost::asio::awaitable<void> clear();

 private:
  using TargetMap = std::map<std::string, TargetEntry>;
  using SessionMap = std::map<std::string, std::string>;
  sorn::async::RwLock<TargetMap> targets_;
  sorn::async::RwLock<SessionMap> session_targets_;
};

// The main-frame default context of a target: the default context whose
// frame id is the target id (Chrome lists child frames' contexts first),
// else the first default one. nullptr when none is default.
const ExecutionContextInfo* main_context(const std::string& target_id,
                                         const std::vector<ExecutionContextInfo>& contexts);

// Views the commands build from get_all_targets(), kept in its order.
// Target ids of attached entries of type exactly "page".
std::vector<std::string> attached_page_ids(const std::vector<TargetEntry>& attached);
// One record per attached entry of type exactly "page" or "iframe".
std::vector<cdp::AttachedTargetInfo> attached_target_infos(const std::vector<TargetEntry>& attached);
// Attached entries of type exactly "page", whole.
std::vector<TargetEntry> attached_pages(const std::vector<TargetEntry>& attached);

}  // namespace sorn_lib::cdp_target
