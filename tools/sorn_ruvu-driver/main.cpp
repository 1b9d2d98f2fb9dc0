// sorn_ruvu-driver: `sorn_ruvu` without its window, driven by JSON lines on
// standard input (for end-to-end tests and benchmarks).
#include "common/shell/driver_main.hpp"
#include "sorn_ruvu/src/app/application.hpp"
#include "sorn_ruvu/src/app/board_log.hpp"

#include <cstdio>
#include <iostream>

int main() {
  // The program's start-up, logging first; standard output carries the
  // driver's lines, so the console copy goes to standard error.
  sorn_ruvu_lib::app::init_board_logging(stderr);
  return sorn::shell::run_driver(sorn_ruvu_lib::app::make_application, std::cin, std::cout);
}
