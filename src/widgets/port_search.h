#pragma once
// Choosing a widget development server's port: the preferred one or the first free one of the 99
// above it, passing over other projects' ports and the studio's reserved ports.
#include <cstdint>
#include <functional>
#include <set>

#include "util/result.h"

namespace md::widgets {

// Whether a port can be listened on right now.
using PortProbe = std::function<bool(std::uint16_t port)>;

// Free when a listener opens on 127.0.0.1 and then on 0.0.0.0.
bool port_is_free(std::uint16_t port);

// Prints a "[Widgets]" line for every candidate passed over. Error: "No available port found
// starting from {}".
Result<std::uint16_t> find_widget_port(std::uint16_t preferred, const std::set<std::uint16_t>& used_by_projects,
                                       const PortProbe& probe = port_is_free);

}  // namespace md::widgets
