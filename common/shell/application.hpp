#pragma once
// What a program hands the shell: its commands, its setup and its exit
// sequence. The window and the driver host run the same application.
//
// Order: the factory builds the application with the runtime and the event
// sink of window "main"; register_commands; setup (main thread, before any
// command is served; may block on the runtime); commands; exit_sequence
// (main thread, on the close request or at the driver's end of input).
#include "common/shell/command_router.hpp"
#include "common/shell/event_sink.hpp"

#include <functional>
#include <memory>

namespace sorn::async {
class Runtime;
}

namespace sorn::shell {

class Application {
 public:
  virtual ~Application() = default;
  virtual void register_commands(CommandRouter& router) = 0;
  virtual void setup() = 0;
  virtual void exit_sequence() = 0;
};

// `events` is the sink of window "main": safe to keep and use from any thread.
using ApplicationFactory =
    std::function<std::unique_ptr<Application>(sorn::async::Runtime& runtime, std::shared_ptr<EventSink> events)>;

}  // namespace sorn::shell
