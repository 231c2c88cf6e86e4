#include <winsock2.h>
#include <ws2tcpip.h>


#include "platform/ports.h"

namespace md::platform {
namespace {

bool winsock_ready() {
  static bool ready = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ready;
}

}  // namespace

bool can_bind_tcp(const std::string& ipv4_address, std::uint16_t port) {
  if (!winsock_ready()) return false;
  SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return false;
  // SO_REUSEADDR on Windows would let the probe share a port that is in use; exclusive use makes
  // the probe fail exactly when a listener holds the port.
  BOOL one = TRUE;
  ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&one), sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = ::htons(port);
  bool ok = ::inet_pton(AF_INET, ipv4_address.c_str(), &addr.sin_addr) == 1 &&
            ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(s, 1) == 0;
  ::closesocket(s);
  return ok;
}

}  // namespace md::platform
