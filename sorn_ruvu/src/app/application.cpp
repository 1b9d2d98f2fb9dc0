#include "sorn_ruvu/src/app/application.hpp"

#include "sorn_ruvu/src/app/board_commands.hpp"
#include "sorn_ruvu/src/pattern_step/pattern_commands.hpp"

#include <cstdlib>
#include <cstring>

namespace sorn_ruvu_lib::app {

namespace {

bool read_sample_mode() {
  const char* value = std::getenv("SAMPLE");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace

Application::Application(sorn::async::Runtime& runtime, std::shared_ptr<sorn::shell::EventSink> events)
    : runtime_(runtime), events_(std::move(events)), sample_mode_(read_sample_mode()) {}

void Application::register_commands(sorn::shell::CommandRouter& router) {
  register_board_commands(router, sample_mode_);
  pattern_step::register_pattern_commands(router, engine_);
}

void Application::setup() {}

void Application::exit_sequence() {}

std::unique_ptr<sorn::shell::Application> make_application(sorn::async::Runtime& runtime,
                                                           std::shared_ptr<sorn::shell::EventSink> events) {
  return std::make_unique<Application>(runtime, std::move(events));
}

}  // namespace sorn_ruvu_lib::app
