#pragma once
// Calls board commands through the shell's router, as the window does, with
// a BoardState whose window is a recording sink.
#include "common/async/runtime.hpp"
#include "common/shell/command_router.hpp"
#include "common/shell/recording_event_sink.hpp"
#include "sorn_ruvu/src/app/board_commands.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <chrono>
#include <future>
#include <memory>
#include <string>

namespace board_test {

class CommandHarness {
 public:
  explicit CommandHarness(std::filesystem::path settings_path, std::string relay_host = "", bool sample = false)
      : state(std::make_shared<sorn_ruvu_lib::app::BoardState>(std::move(relay_host), sample)) {
    auto loaded = sorn_ruvu_lib::app::load_settings(settings_path);
    state->load(std::move(settings_path), loaded, events);
    sorn_ruvu_lib::app::register_board_commands(router, state);
  }

  // The reply, or the rejection text.
  sorn::shell::Reply call(std::string_view name, std::string_view args_json = "{}") {
    auto promise = std::make_shared<std::promise<sorn::shell::Reply>>();
    auto future = promise->get_future();
    router.invoke(name, boost::json::parse(args_json).as_object(),
                  [promise](sorn::shell::Reply reply) { promise->set_value(std::move(reply)); });
    if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return sorn::fail("no answer");
    return future.get();
  }

  // A successful reply's text (replies are JSON strings), or "ERR:" + the rejection.
  std::string text(std::string_view name, std::string_view args_json = "{}") {
    auto reply = call(name, args_json);
    if (!reply.ok()) return "ERR:" + reply.error();
    if (!reply->is_string()) return "NOT A STRING";
    return std::string(reply->get_string());
  }

  sorn::async::Runtime runtime{2};
  sorn::shell::CommandRouter router{runtime.executor()};
  std::shared_ptr<sorn::shell::RecordingEventSink> events = std::make_shared<sorn::shell::RecordingEventSink>();
  std::shared_ptr<sorn_ruvu_lib::app::BoardState> state;
};

// JSON text of an args object with one string member.
inline std::string arg(std::string_view key, std::string_view value) {
  boost::json::object object;
  object[key] = value;
  return boost::json::serialize(object);
}

}  // namespace board_test
