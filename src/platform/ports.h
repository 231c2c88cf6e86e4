#pragma once
// TCP bind probes.
#include <cstdint>
#include <string>

namespace md::platform {

// True when a TCP listener could be bound on the IPv4 address and port right now.
bool can_bind_tcp(const std::string& ipv4_address, std::uint16_t port);

}  // namespace md::platform
