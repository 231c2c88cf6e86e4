/*
 * Walks upward from the preferred port and returns the first candidate that passes, with the
 * probe, the only check that tries the port itself, coming last.
 */
#include "widgets/port_search.h"

#include <array>
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/ports.h"
#include "util/log_lines.h"

namespace md::widgets {
namespace {

constexpr std::array<std::uint16_t, 5> kReservedPorts = {3000, 3005, 5173, 8080, 8000};
constexpr unsigned kCandidates = 100;
constexpr unsigned kHighestPreferred = 65535 - (kCandidates - 1) - 1;  // 65435: the window ends at 65534

}  // namespace

bool port_is_free(std::uint16_t port) {
  return platform::can_bind_tcp("127.0.0.1", port) && platform::can_bind_tcp("0.0.0.0", port);
}

Result<std::uint16_t> find_widget_port(std::uint16_t preferred, const std::set<std::uint16_t>& used_by_projects,
                                       const PortProbe& probe) {
  auto none = fail("No available port found starting from " + std::to_string(preferred));
  // Above 65435 the window could run past the 16-bit range and the cast below would wrap: 65500 +
  // 99 = 65599 would become port 63.
  if (preferred > kHighestPreferred) return none;
  // The preferred port itself (i == 0) skips the reserved check: 3000 can be chosen when it is the
  // preferred port, but is passed over in a search from 2999.
  for (unsigned i = 0; i < kCandidates; ++i) {
    auto candidate = static_cast<std::uint16_t>(preferred + i);
    std::string port = std::to_string(candidate);
    if (used_by_projects.count(candidate)) {
      log_out("[Widgets] Port " + port + " is already in use by another project, trying next...");
    } else if (i != 0 && std::find(kReservedPorts.begin(), kReservedPorts.end(), candidate) != kReservedPorts.end()) {
      log_out("[Widgets] Port " + port + " is reserved, trying next...");
    } else if (!probe(candidate)) {
      log_out("[Widgets] Port " + port + " is in use by another process, trying next...");
    } else {
      return candidate;
    }
  }
  return none;
}

}  // namespace md::widgets
