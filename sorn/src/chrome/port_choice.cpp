#include "sorn/src/chrome/port_choice.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sorn_lib::chrome {

bool is_port_available(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // Connections of an earlier Chrome lingering in TIME_WAIT do not make the
  // port busy for a new listener.
  const int reuse = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                     ::listen(fd, 1) == 0;
  ::close(fd);
  return bound;
}

std::uint16_t choose_port(std::optional<std::uint16_t> requested) {
  if (requested) return *requested;
  for (std::uint16_t port = kFirstPort; port <= kLastPort; ++port) {
    if (is_port_available(port)) return port;
  }
  return kFirstPort;
}

}  // namespace sorn_lib::chrome
