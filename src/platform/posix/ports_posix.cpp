/*
 * Tests a port by binding and listening on it for a moment. The socket is closed before the answer
 * is returned, so the port is not reserved and another process may take it next.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/ports.h"

namespace md::platform {

bool can_bind_tcp(const std::string& ipv4_address, std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  // listen is part of the test because bind alone can succeed on a port shared through
  // SO_REUSEADDR.
  bool ok = ::inet_pton(AF_INET, ipv4_address.c_str(), &addr.sin_addr) == 1 &&
            ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 1) == 0;
  ::close(fd);
  return ok;
}

}  // namespace md::platform
