#pragma once
// The composition root of `sorn_ruvu`, shared by the window program and the
// driver: it reads the start-up switches, owns the board's state and wires
// its commands and setup into the shell. The board has no exit sequence of
// its own: its exit_sequence only aborts the HTTP transfers still running;
// when the application is destroyed the transfer and socket threads are
// stopped and joined.
#include "common/shell/application.hpp"
#include "sorn_ruvu/src/app/board_state.hpp"

#include <memory>

namespace sorn_ruvu_lib::app {

class Application : public sorn::shell::Application {
 public:
  Application(sorn::async::Runtime& runtime, std::shared_ptr<sorn::shell::EventSink> events);
  ~Application() override;

  void register_commands(sorn::shell::CommandRouter& router) override;
  // Loads settings.json and fills in BoardState. Ends the process (code 101)
  // when the application data folder cannot be resolved.
  void setup() override;
  void exit_sequence() override;

  sorn::async::Runtime& runtime() { return runtime_; }
  // Window "main": where the board's events go.
  const std::shared_ptr<sorn::shell::EventSink>& events() const { return events_; }
  bool sample_mode() const { return state_->sample_mode; }
  const std::shared_ptr<BoardState>& state() const { return state_; }

 private:
  sorn::async::Runtime& runtime_;
  std::shared_ptr<sorn::shell::EventSink> events_;
  std::shared_ptr<BoardState> state_;
};

std::unique_ptr<sorn::shell::Application> make_application(sorn::async::Runtime& runtime,
                                                           std::shared_ptr<sorn::shell::EventSink> events);

}  // namespace sorn_ruvu_lib::app
