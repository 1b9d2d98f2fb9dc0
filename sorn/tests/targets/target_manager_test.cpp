/*
 * Exercises the target registry, which keeps per-target info, session id, execution contexts and
 * state alongside a map from session ids to target ids. Each test drives it through awaitables
 * that `run` blocks on in a two-thread runtime, then reads entries back. The checks cover: upserts
 * that refresh only info, session mappings that outlive their target, contexts kept once per id,
 * the main-frame default context left out of the context view, and attached views filtered by
 * exact type strings.
 */
#include "targets_test_support.hpp"

#include "sorn/src/cdp_target/target_manager.hpp"

#include <gmock/gmock.h>

#include <algorithm>

namespace sorn_lib::cdp_target {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Builds a target's info with a default URL and title, for tests that care only about id and type.
cdp::TargetInfo target(std::string id, std::string type, std::string url = "https://example.test/",
                       std::string title = "t") {
  cdp::TargetInfo info;
  info.target_id = std::move(id);
  info.type = std::move(type);
  info.url = std::move(url);
  info.title = std::move(title);
  return info;
}

std::vector<std::int64_t> ids_of(const std::vector<ExecutionContextInfo>& contexts) {
  std::vector<std::int64_t> ids;
  for (const auto& context : contexts) ids.push_back(context.context_id);
  return ids;
}

class TargetManagerTest : public ::testing::Test {
 protected:
  template <class T>
  T run(boost::asio::awaitable<T> task) {
    // A separate non-template overload handles `void` tasks.
    return runtime.block_on(std::move(task));
  }
  void run(boost::asio::awaitable<void> task) { runtime.block_on(std::move(task)); }

  sorn::async::Runtime runtime{2};
  TargetManager targets{runtime.executor()};
};

TEST_F(TargetManagerTest, UpsertRefreshesOnlyTheInfo) {
  run(targets.upsert_target(target("T1", "page", "https://a.test/", "A")));
  run(targets.add_execution_context("T1", {1, "T1", "https://a.test", true}));
  run(targets.add_execution_context("T1", {2, "F1", "https://a.test", true}));
  run(targets.set_target_session("T1", "S1"));
  // The second upsert replaces URL and title, but the contexts, the session and the Attached state
  // from before are kept.
  run(targets.upsert_target(target("T1", "page", "https://b.test/", "B")));

  auto entry = run(targets.get_target("T1"));
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->info.url, "https://b.test/");
  EXPECT_EQ(entry->info.title, "B");
  EXPECT_EQ(ids_of(entry->contexts), (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(entry->session_id, "S1");
  EXPECT_EQ(entry->state, TargetState::Attached);
}

TEST_F(TargetManagerTest, SessionsMapToTargetsAndFollowRemoval) {
  // A session recorded before its target is known still maps.
  run(targets.set_target_session("T0", "S0"));
  // With no target registered, the session map still answers for `S0`.
  EXPECT_FALSE(run(targets.get_target("T0")));
  EXPECT_EQ(run(targets.get_target_id_by_session("S0")), "T0");

  // Re-attached: both sessions map; removal drops only the current one.
  run(targets.upsert_target(target("T1", "page")));
  run(targets.set_target_session("T1", "S1"));
  run(targets.set_target_session("T1", "S2"));
  EXPECT_EQ(run(targets.get_target("T1"))->session_id, "S2");
  EXPECT_EQ(run(targets.get_target_id_by_session("S1")), "T1");
  // Removing `T1` unmaps only its current session `S2`. The older `S1` still points at `T1`, and
  // `clear` is what finally drops it.
  run(targets.remove_target("T1"));
  EXPECT_FALSE(run(targets.get_target("T1")));
  EXPECT_FALSE(run(targets.get_target_id_by_session("S2")));
  EXPECT_EQ(run(targets.get_target_id_by_session("S1")), "T1");

  run(targets.remove_target("unknown"));
  run(targets.clear());
  EXPECT_FALSE(run(targets.get_target_id_by_session("S0")));
  EXPECT_FALSE(run(targets.get_target_id_by_session("S1")));
  EXPECT_TRUE(run(targets.get_all_targets()).empty());
}

TEST_F(TargetManagerTest, ContextsAreKeptOncePerIdAndRemovable) {
  run(targets.upsert_target(target("T1", "page")));
  run(targets.add_execution_context("T1", {5, "T1", "first", true}));
  // A repeated context id keeps the first record, so the origin stays `first`. Adding to the
  // unknown target `nobody` leaves `T1` with two contexts.
  run(targets.add_execution_context("T1", {5, "T1", "second", false}));
  run(targets.add_execution_context("T1", {6, "F1", "", false}));
  run(targets.add_execution_context("nobody", {7, "", "", true}));
  auto entry = run(targets.get_target("T1"));
  ASSERT_EQ(entry->contexts.size(), 2u);
  EXPECT_EQ(entry->contexts[0].origin, "first");

  run(targets.remove_execution_context("T1", 5));
  EXPECT_EQ(ids_of(run(targets.get_target("T1"))->contexts), (std::vector<std::int64_t>{6}));
  run(targets.clear_execution_contexts("T1"));
  EXPECT_TRUE(run(targets.get_target("T1"))->contexts.empty());
}

TEST_F(TargetManagerTest, ExecutionContextsLeaveOutTheMainFrameDefault) {
  struct Case {
    const char* name;
    std::vector<ExecutionContextInfo> added;
    std::vector<std::int64_t> expected;
  };
  // Traced cases: context 1 is `T1`'s own default and is dropped, while `F1`'s default 3 stays.
  // Reported first, `F1`'s default 11 stays and `T1`'s 12 is dropped. With no frame ids, the first
  // default 21 is dropped and the later 23 kept. With no default at all, nothing is dropped.
  const std::vector<Case> cases{
      {"main first", {{1, "T1", "", true}, {2, "T1", "", false}, {3, "F1", "", true}}, {2, 3}},
      // Chrome reports an iframe that exists at attach time before the main
      // frame: its context must stay reachable.
      {"iframe reported first", {{11, "F1", "", true}, {12, "T1", "", true}, {13, "F1", "", false}}, {11, 13}},
      {"no frame ids", {{21, "", "", true}, {22, "", "", false}, {23, "", "", true}}, {22, 23}},
      {"no default", {{31, "T1", "", false}, {32, "F1", "", false}}, {31, 32}},
  };
  for (const auto& c : cases) {
    // All cases share target `T1`, so its contexts are cleared before each one.
    run(targets.upsert_target(target("T1", "page")));
    run(targets.clear_execution_contexts("T1"));
    for (const auto& context : c.added) run(targets.add_execution_context("T1", context));
    EXPECT_EQ(ids_of(run(targets.get_execution_contexts("T1"))), c.expected) << c.name;
  }
  // An unknown target gives an empty list.
  EXPECT_TRUE(run(targets.get_execution_contexts("unknown")).empty());
}

TEST_F(TargetManagerTest, AttachedViewsFilterByExactType) {
  for (auto [id, type] : std::vector<std::pair<const char*, const char*>>{
           {"P1", "page"}, {"I1", "iframe"}, {"W1", "service_worker"}, {"C1", "Page"}, {"P2", "page"}}) {
    run(targets.upsert_target(target(id, type, std::string("https://") + id + ".test/", id)));
    // `P2` gets no session, so it is only discovered. `C1`'s type differs from `page` only by
    // letter case.
    if (std::string(id) != "P2") run(targets.set_target_session(id, std::string("S-") + id));
  }
  run(targets.add_execution_context("P1", {9, "F9", "", true}));

  const auto attached = run(targets.get_all_targets());
  std::vector<std::string> attached_ids;
  for (const auto& entry : attached) attached_ids.push_back(entry.info.target_id);
  EXPECT_THAT(attached_ids, UnorderedElementsAre("P1", "I1", "W1", "C1"));  // P2 is only discovered

  // The type match is exact and case-sensitive, so `C1` with type `Page` is not a page.
  EXPECT_THAT(attached_page_ids(attached), ElementsAre("P1"));
  const auto infos = attached_target_infos(attached);
  std::vector<std::string> info_ids;
  for (const auto& info : infos) info_ids.push_back(info.target_id + ":" + info.target_type + ":" + info.url);
  EXPECT_THAT(info_ids, UnorderedElementsAre("P1:page:https://P1.test/", "I1:iframe:https://I1.test/"));
  const auto pages = attached_pages(attached);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].session_id, "S-P1");
  // The page entry carries its session and the one context added for frame `F9`.
  EXPECT_EQ(pages[0].contexts.size(), 1u);
}

}  // namespace
}  // namespace sorn_lib::cdp_target
