#pragma once
// The composition root of `sorn_ruvu`, shared by the window program and the
// driver: it reads the start-up switches, owns the board's state and wires
// its commands and setup into the shell. The board has no exit sequence of
// its own: its exit_sequence is empty.
//
// To extend: add state as members built in the constructor or setup()
// (handlers capture shared pointers to it) and register commands in
// register_commands.
#include "common/shell/application.hpp"
#include "sorn_ruvu/src/pattern_step/pattern_engine.hpp"

#include <memory>

namespace sorn_ruvu_lib::app {

class Application : public sorn::shell::Application {
 public:
  Application(sorn::async::Runtime& runtime, std::shared_ptr<sorn::shell::EventSink> events);

  void register_commands(sorn::shell::CommandRouter& router) override;
  void setup() override;
  void exit_sequence() override;

  sorn::async::Runtime& runtime() { return runtime_; }
  // Window "main": where the board's events go.
  const std::shared_ptr<sorn::shell::EventSink>& events() const { return events_; }
  bool sample_mode() const { return sample_mode_; }

 private:
  sorn::async::Runtime& runtime_;
  std::shared_ptr<sorn::shell::EventSink> events_;
  bool sample_mode_;  // SAMPLE was exactly "1" at start
  std::shared_ptr<pattern_step::PatternEngine> engine_ = std::make_shared<pattern_step::PatternEngine>();
};

std::unique_ptr<sorn::shell::Application> make_application(sorn::async::Runtime& runtime,
                                                           std::shared_ptr<sorn::shell::EventSink> events);

}  // namespace sorn_ruvu_lib::app
