#pragma once
// The headless host of a program: the same runtime, application, router,
// setup and exit sequence as the window, with commands from standard input
// and answers and events on standard output (see driver_host.hpp). End of
// input waits for outstanding answers, runs the exit sequence and returns 0.
#include "common/shell/application.hpp"

#include <istream>
#include <ostream>

namespace sorn::shell {

int run_driver(const ApplicationFactory& make_application, std::istream& in, std::ostream& out);

}  // namespace sorn::shell
