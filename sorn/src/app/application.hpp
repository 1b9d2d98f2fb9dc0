#pragma once
// The composition root of `sorn`, shared by the window program and the
// driver: it owns the program's state and wires its commands, its setup and
// its exit sequence into the shell.
//
// To extend: add state as members built in the constructor (handlers capture
// shared pointers to it), register a command group in register_commands, and
// add steps to setup() / exit_sequence(). Both run on the main thread and may
// block on the runtime (runtime().block_on), but must not need the main
// thread themselves.
#include "sorn/src/app/app_state.hpp"

#include "common/shell/application.hpp"

#include <memory>

namespace sorn_lib::app {

class Application : public sorn::shell::Application {
 public:
  Application(sorn::async::Runtime& runtime, std::shared_ptr<sorn::shell::EventSink> events);

  void register_commands(sorn::shell::CommandRouter& router) override;
  void setup() override;
  void exit_sequence() override;

  sorn::async::Runtime& runtime() { return runtime_; }
  // Window "main": where the program's events go.
  const std::shared_ptr<sorn::shell::EventSink>& events() const { return events_; }
  const std::shared_ptr<AppState>& state() const { return state_; }

 private:
  sorn::async::Runtime& runtime_;
  std::shared_ptr<sorn::shell::EventSink> events_;
  std::shared_ptr<AppState> state_;
};

// For the shell hosts (window and driver).
std::unique_ptr<sorn::shell::Application> make_application(sorn::async::Runtime& runtime,
                                                           std::shared_ptr<sorn::shell::EventSink> events);

}  // namespace sorn_lib::app
