#pragma once
// A fake DevTools page for the click tests: target "page-1" attaches as
// session "S-page-1"; its document (root node 1) holds one element "#go"
// (node 7) whose content quad is 10,20, 110,20, 110,70, 10,70; any other
// selector matches nothing. Input events get empty results. A row of a
// test replaces single answers on top of it.
#include "common/async/runtime.hpp"
#include "common/json/writer.hpp"
#include "fixtures/fake_devtools.hpp"
#include "sorn/src/cdp/request_manager.hpp"

#include <boost/json/parse.hpp>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace sorn_lib::targets_testing {

inline void serve_click_page(sorn_test::FakeDevTools& fake) {
  namespace json = boost::json;
  using Fake = sorn_test::FakeDevTools;
  fake.on("Target.attachToTarget", [](const json::object& request) {
    const std::string target(request.at("params").at("targetId").as_string());
    return std::vector<std::string>{Fake::result_frame(Fake::id_of(request), json::object{{"sessionId", "S-" + target}})};
  });
  fake.reply_result("DOM.getDocument", json::parse(R"({"root":{"nodeId":1,"nodeName":"#document","childNodeCount":1}})"));
  fake.on("DOM.querySelector", [](const json::object& request) {
    const bool go = request.at("params").at("selector") == "#go";
    return std::vector<std::string>{Fake::result_frame(Fake::id_of(request), json::object{{"nodeId", go ? 7 : 0}})};
  });
  fake.reply_result("DOM.getBoxModel",
                    json::parse(R"({"model":{"content":[10,20,110,20,110,70,10,70],"width":100,"height":50}})"));
}

// Never answers the mouse event of `type`; the other gets an empty result.
inline void silence_mouse_event(sorn_test::FakeDevTools& fake, std::string type) {
  using Fake = sorn_test::FakeDevTools;
  fake.on("Input.dispatchMouseEvent", [type](const boost::json::object& request) {
    if (request.at("params").at("type").as_string() == type) return std::vector<std::string>{};
    return std::vector<std::string>{Fake::result_frame(Fake::id_of(request), boost::json::object{})};
  });
}

// A manager connected to `fake` with "page-1" attached.
inline cdp::CdpManager attached_manager(sorn::async::Runtime& runtime, const sorn_test::FakeDevTools& fake,
                                        std::chrono::milliseconds reply_timeout) {
  cdp::ConnectionOptions options;
  options.reply_timeout = reply_timeout;
  cdp::CdpManager manager(runtime.executor(), fake.port(), options);
  if (auto connected = runtime.block_on(manager.connect()); !connected.ok())
    throw std::runtime_error(connected.error().display());
  if (auto session = runtime.block_on(manager.cdp_attach_to_target("page-1")); !session.ok())
    throw std::runtime_error(session.error().display());
  return manager;
}

// Every request after the attach as "method params", the params as sent.
inline std::vector<std::string> click_requests(const sorn_test::FakeDevTools& fake) {
  std::vector<std::string> lines;
  for (const auto& request : fake.requests()) {
    if (request.at("method") == "Target.attachToTarget") continue;
    const auto* params = request.if_contains("params");
    lines.push_back(std::string(request.at("method").as_string()) + " " +
                    (params ? sorn::json::to_text_in_order(*params) : std::string("-")));
  }
  return lines;
}

}  // namespace sorn_lib::targets_testing
