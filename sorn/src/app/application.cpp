#include "sorn/src/app/application.hpp"

#include "sorn/src/presentation/commands/app_commands.hpp"

namespace sorn_lib::app {

Application::Application(sorn::async::Runtime& runtime, std::shared_ptr<sorn::shell::EventSink> events)
    : runtime_(runtime), events_(std::move(events)) {}

void Application::register_commands(sorn::shell::CommandRouter& router) {
  presentation::commands::register_app_commands(router);
}

void Application::setup() {}

void Application::exit_sequence() {}

std::unique_ptr<sorn::shell::Application> make_application(sorn::async::Runtime& runtime,
                                                           std::shared_ptr<sorn::shell::EventSink> events) {
  return std::make_unique<Application>(runtime, std::move(events));
}

}  // namespace sorn_lib::app
