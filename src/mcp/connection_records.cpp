/*
 * Turns a connection's listing record into ordered JSON, with the transport as text and an absent
 * project path as null.
 */
#include "mcp/connection_records.h"

namespace md::mcp {

std::string transport_text(McpTransport transport) {
  switch (transport) {
    case McpTransport::stdio:
      return "stdio";
    case McpTransport::http:
      return "http";
    case McpTransport::sse:
      return "sse";
  }
  // Reached only by a value outside the enumerators. With no default case, compilers can warn when
  // a new transport is not handled above.
  return "stdio";
}

ordered_json to_json(const McpConnectionInfo& info) {
  ordered_json out;
  out["id"] = info.id;
  out["name"] = info.name;
  out["transport"] = transport_text(info.transport);
  out["connected"] = info.connected;
  out["project_path"] = info.project_path ? ordered_json(*info.project_path) : ordered_json(nullptr);
  return out;
}

}  // namespace md::mcp
