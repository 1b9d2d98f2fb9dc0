/*
 * Keeps the target map and the session map in step. set_target_session writes both, and
 * remove_target and clear empty both, each taking the targets lock before the sessions lock.
 * Execution contexts live inside each TargetEntry. get_execution_contexts uses main_context to
 * leave out the main-frame default context that callers reach without a context id. Readers get
 * copies, so nothing returned keeps a lock or points into the maps.
 */
#include "sorn/src/cdp_target/target_manager.hpp"

#include <algorithm>

namespace sorn_lib::cdp_target {

namespace asio = boost::asio;

// Both maps start empty and are guarded on the given executor.
TargetManager::TargetManager(sorn::async::Executor executor)
    : targets_(executor, TargetMap{}), session_targets_(executor, SessionMap{}) {}

asio::awaitable<void> TargetManager::upsert_target(cdp::TargetInfo info) {
  auto targets = co_await targets_.write();
  auto found = targets->find(info.target_id);
  if (found != targets->end()) {
    // Only the info is replaced; contexts, session id and Attached state survive an update for the
    // same target id.
    found->second.info = std::move(info);
  } else {
    // The id is copied before info is moved into the new entry, because the key cannot be read
    // from a moved-from object.
    std::string key = info.target_id;
    targets->emplace(std::move(key), TargetEntry{std::move(info), {}, std::nullopt, TargetState::Discovered});
  }
}

asio::awaitable<void> TargetManager::remove_target(std::string target_id) {
  auto targets = co_await targets_.write();
  auto found = targets->find(target_id);
  if (found == targets->end()) co_return;
  // Moved out before the erase, which destroys the entry that holds it.
  auto session = std::move(found->second.session_id);
  targets->erase(found);
  if (session) {
    // Taken while the targets write lock is still held, keeping the targets-then-sessions order.
    auto sessions = co_await session_targets_.write();
    sessions->erase(*session);
  }
}

asio::awaitable<std::optional<TargetEntry>> TargetManager::get_target(std::string target_id) {
  auto targets = co_await targets_.read();
  auto found = targets->find(target_id);
  if (found == targets->end()) co_return std::nullopt;
  co_return found->second;
}

asio::awaitable<void> TargetManager::set_target_session(std::string target_id, std::string session_id) {
  auto targets = co_await targets_.write();
  auto found = targets->find(target_id);
  if (found != targets->end()) {
    // Only the entry's field changes; a session id previously mapped to this target stays in the
    // session map.
    found->second.session_id = session_id;
    found->second.state = TargetState::Attached;
  }
  auto sessions = co_await session_targets_.write();
  (*sessions)[std::move(session_id)] = std::move(target_id);
}

asio::awaitable<std::optional<std::string>> TargetManager::get_target_id_by_session(std::string session_id) {
  // Asked for every captured frame: a free lock is taken without a wait.
  auto guard = session_targets_.try_read();
  if (!guard) guard.emplace(co_await session_targets_.read());
  const auto& sessions = **guard;
  auto found = sessions.find(session_id);
  if (found == sessions.end()) co_return std::nullopt;
  co_return found->second;
}

asio::awaitable<std::vector<TargetEntry>> TargetManager::get_all_targets() {
  auto targets = co_await targets_.read();
  std::vector<TargetEntry> attached;
  for (const auto& [id, entry] : *targets) {
    // Discovered entries are left out, so a target seen but never given a session is invisible to
    // callers of this method.
    if (entry.state == TargetState::Attached) attached.push_back(entry);
  }
  co_return attached;
}

asio::awaitable<void> TargetManager::add_execution_context(std::string target_id, ExecutionContextInfo context) {
  auto targets = co_await targets_.write();
  auto found = targets->find(target_id);
  if (found == targets->end()) co_return;
  auto& contexts = found->second.contexts;
  // A repeated context id is ignored, keeping one entry per id and the first-reported details.
  const bool known = std::any_of(contexts.begin(), contexts.end(),
                                 [&](const ExecutionContextInfo& c) { return c.context_id == context.context_id; });
  if (!known) contexts.push_back(std::move(context));
}

asio::awaitable<void> TargetManager::remove_execution_context(std::string target_id, std::int64_t context_id) {
  auto targets = co_await targets_.write();
  auto found = targets->find(target_id);
  if (found == targets->end()) co_return;
  std::erase_if(found->second.contexts, [&](const ExecutionContextInfo& c) { return c.context_id == context_id; });
}

asio::awaitable<void> TargetManager::clear_execution_contexts(std::string target_id) {
  auto targets = co_await targets_.write();
  auto found = targets->find(target_id);
  if (found != targets->end()) found->second.contexts.clear();
}

asio::awaitable<std::vector<ExecutionContextInfo>> TargetManager::get_execution_contexts(std::string target_id) {
  auto targets = co_await targets_.read();
  auto found = targets->find(target_id);
  if (found == targets->end()) co_return std::vector<ExecutionContextInfo>{};
  const auto& contexts = found->second.contexts;
  // The pointer refers into the entry's vector and is used only while the read lock is held.
  // Example: the default contexts of a child frame F and of frame T, plus one non-default context
  // on target T, give main T, so the other two are returned. If no context is default, every
  // context is returned.
  const ExecutionContextInfo* main = main_context(target_id, contexts);
  std::vector<ExecutionContextInfo> others;
  for (const auto& context : contexts) {
    if (main == nullptr || context.context_id != main->context_id) others.push_back(context);
  }
  co_return others;
}

asio::awaitable<void> TargetManager::clear() {
  {
    auto targets = co_await targets_.write();
    // The block drops the targets lock before the sessions lock is taken.
    targets->clear();
  }
  auto sessions = co_await session_targets_.write();
  sessions->clear();
}

const ExecutionContextInfo* main_context(const std::string& target_id,
                                         const std::vector<ExecutionContextInfo>& contexts) {
  const ExecutionContextInfo* first_default = nullptr;
  for (const auto& context : contexts) {
    if (!context.is_default) continue;
    // An exact frame match returns at once, even when another default context came earlier in the
    // list.
    if (context.frame_id == target_id) return &context;
    if (first_default == nullptr) first_default = &context;
  }
  return first_default;
}

std::vector<std::string> attached_page_ids(const std::vector<TargetEntry>& attached) {
  std::vector<std::string> ids;
  for (const auto& entry : attached) {
    // Type is compared exactly, so "iframe" and worker targets are not included.
    if (entry.info.type == "page") ids.push_back(entry.info.target_id);
  }
  return ids;
}

std::vector<cdp::AttachedTargetInfo> attached_target_infos(const std::vector<TargetEntry>& attached) {
  std::vector<cdp::AttachedTargetInfo> infos;
  for (const auto& entry : attached) {
    const auto& info = entry.info;
    if (info.type == "page" || info.type == "iframe") {
      infos.push_back({info.target_id, info.type, info.url, info.title});
    }
  }
  return infos;
}

std::vector<TargetEntry> attached_pages(const std::vector<TargetEntry>& attached) {
  std::vector<TargetEntry> pages;
  for (const auto& entry : attached) {
    if (entry.info.type == "page") pages.push_back(entry);
  }
  return pages;
}

}  // namespace sorn_lib::cdp_target
