// sorn_ruvu-driver: `sorn_ruvu` without its window, driven by JSON lines on
// standard input (for end-to-end tests and benchmarks).
#include "common/shell/driver_main.hpp"
#include "sorn_ruvu/src/app/application.hpp"

#include <iostream>

int main() { return sorn::shell::run_driver(sorn_ruvu_lib::app::make_application, std::cin, std::cout); }
