/*
 * Starts Xvfb with -displayfd 3 on a pipe handed to it as fd 3, so the server picks a free display
 * and writes its number there. start blocks until that number arrives, then returns the running
 * child wrapped with its ":N" name. The Xvfb object owns the child, so destroying it kills the
 * server's group.
 */
#include "common/shell/testing/xvfb.hpp"

#include <poll.h>
#include <unistd.h>

namespace sorn::shell::testing {

sorn::Result<std::unique_ptr<Xvfb>> Xvfb::start(int width, int height) {
  int fds[2];
  if (pipe(fds) != 0) return sorn::fail("pipe failed");
  ProcessOptions options;
  options.argv = {"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0",
                  std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp", "-noreset"};
  options.fd3 = fds[1];
  auto child = ChildProcess::spawn(options);
  // The parent's write end is closed at once, so read sees end-of-file if Xvfb exits without
  // reporting.
  close(fds[1]);
  if (!child) {
    close(fds[0]);
    return std::move(child).take_error();
  }
  // Xvfb writes the display number and a line feed once it accepts clients.
  std::string number;
  pollfd ready{fds[0], POLLIN, 0};
  // Stops at the first line feed, after 20 s without data, or on end-of-file or error. Example:
  // "1\n" becomes display ":1".
  while (number.find('\n') == std::string::npos && poll(&ready, 1, 20000) > 0) {
    char buffer[16];
    ssize_t got = read(fds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    number.append(buffer, static_cast<std::size_t>(got));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) return sorn::fail("Xvfb did not report its display");
  number.erase(number.find('\n'));
  return std::unique_ptr<Xvfb>(new Xvfb(std::move(*child), ":" + number));
}

}  // namespace sorn::shell::testing
