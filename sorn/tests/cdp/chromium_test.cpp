// Against the real headless Chromium: a missing browser fails the test.
#include "cdp_test_support.hpp"
#include "fixtures/headless_chromium.hpp"
#include "sorn/src/cdp/cdp_slot.hpp"

#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <filesystem>

namespace sorn_lib::cdp::testing {
namespace {

// Runs one manager through connecting, target discovery, attaching and evaluating against a
// browser started by the fixture. A port of zero means the browser never reported its DevTools
// port in time.
TEST(RealChromium, ConnectsListsTargetsAndEvaluates) {
  ASSERT_TRUE(std::filesystem::exists("/usr/bin/chromium")) << "Chromium is not installed";
  sorn::async::Runtime runtime(2);
  sorn_test::HeadlessChromium chromium;
  ASSERT_TRUE(chromium.started());
  const std::uint16_t port = chromium.wait_for_port(30s);
  ASSERT_NE(port, 0) << "Chromium did not report its DevTools port";

  {
    CdpManager manager(runtime.executor(), port);
    auto connected = runtime.block_on(manager.connect());
    ASSERT_TRUE(connected.ok()) << connected.error().display();
    auto discovering = runtime.block_on(manager.set_discover_targets(true));
    ASSERT_TRUE(discovering.ok()) << discovering.error().debug();
    // Published in the shared slot and borrowed from it, as the program's users do.
    auto slot = make_cdp_manager_slot(runtime.executor());
    runtime.block_on(slot->write())->emplace(std::move(manager));
    auto guard = runtime.block_on(slot->read());
    const CdpManager& borrowed = **guard;
    // user is copy-constructed from the manager held in the slot, and the rest of the test calls
    // through that copy while the read guard is still held.
    CdpManager user = borrowed;

    auto targets = runtime.block_on(user.cdp_get_targets());
    ASSERT_TRUE(targets.ok()) << targets.error().display();
    std::optional<TargetInfo> page;
    for (const auto& target : *targets)
      if (target.type == "page") page = target;
    ASSERT_TRUE(page.has_value()) << "no page target";

    auto session = runtime.block_on(user.cdp_attach_to_target(page->target_id));
    ASSERT_TRUE(session.ok()) << session.error().display();
    EXPECT_FALSE(session->empty());
    auto evaluated = runtime.block_on(user.cdp_evaluate(page->target_id, "1+1"));
    ASSERT_TRUE(evaluated.ok()) << evaluated.error().display();
    // The value is checked by serializing it, so the sum must come back as the JSON number 2.
    EXPECT_EQ(boost::json::serialize(evaluated->at("result").at("value")), "2");

    runtime.block_on(user.cdp_close_browser());
    // The read guard is released after closing the browser and before the disconnect is awaited.
    guard = {};
    runtime.block_on(user.disconnect());
  }
  // The inner block has ended by this point, so the manager, the slot and the copy are destroyed
  // before the runtime is stopped.
  runtime.stop();
}

}  // namespace
}  // namespace sorn_lib::cdp::testing
