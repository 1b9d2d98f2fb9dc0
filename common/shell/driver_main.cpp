#include "common/shell/driver_main.hpp"

#include "common/async/runtime.hpp"
#include "common/log/log.hpp"
#include "common/shell/driver_event_sink.hpp"
#include "common/shell/driver_host.hpp"

#include <boost/asio/strand.hpp>

#include <chrono>

namespace sorn::shell {

namespace {
constexpr const char* kTarget = "sorn::shell::driver";
// How long end of input waits for task commands still running.
constexpr std::chrono::seconds kDrainLimit{30};
}  // namespace

int run_driver(const ApplicationFactory& make_application, std::istream& in, std::ostream& out) {
  sorn::async::Runtime runtime;
  // Writes to standard output can block on a slow reader: never on the
  // frame thread.
  auto output = std::make_shared<LineOutput>(out, boost::asio::make_strand(runtime.blocking_pool().executor()));
  std::unique_ptr<Application> application = make_application(runtime, std::make_shared<DriverEventSink>(output));
  CommandRouter router(runtime.executor());
  application->register_commands(router);
  application->setup();

  DriverHost host(router, output);
  if (!host.run(in, kDrainLimit))
    SORN_LOG_WARN(kTarget, "[Driver] end of input with commands still running; exiting without their answers");

  application->exit_sequence();
  runtime.stop();
  // What the loop had no turn left to write.
  output->flush();
  return 0;
}

}  // namespace sorn::shell
