// sorn-driver: `sorn` without its window, driven by JSON lines on standard
// input (for end-to-end tests and benchmarks).
#include "common/log/log.hpp"
#include "common/shell/driver_main.hpp"
#include "sorn/src/app/application.hpp"

#include <iostream>

int main() {
  sorn::log::init_from_env();
  return sorn::shell::run_driver(sorn_lib::app::make_application, std::cin, std::cout);
}
