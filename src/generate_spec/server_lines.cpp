/*
 * Gathers the distinct servers that a group's operations use beside the base one, and writes them
 * as TypeScript records. A server's position in `own` is its index in the generated OWN_SERVERS,
 * so the list must not change between writing the records and asking for arguments.
 */
#include "generate_spec/server_lines.h"

#include <algorithm>

#include "generate_spec/request_helpers.h"
#include "generate_spec/ts_escape.h"

namespace md::generate_spec {
namespace {

std::string quoted(const std::string& text) { return "'" + ts_single_quoted(text) + "'"; }

void add_variables(TextLines& out, const std::vector<ServerVariablePlan>& variables, const std::string& indent) {
  if (variables.empty()) return;
  out.add(indent + "variables: {");
  for (const ServerVariablePlan& v : variables) {
    std::string line = indent + "  " + quoted(v.name) + ": { env: " + quoted(v.env);
    // Without a fallback no `value` is written, and the generated serverUrl throws while the
    // variable is unset.
    if (v.fallback) line += ", value: " + quoted(*v.fallback);
    if (v.placeholder) line += ", placeholder: true";
    if (v.scheme) line += ", scheme: true";
    out.add(line + " },");
  }
  out.add(indent + "},");
}

}  // namespace

std::string FileServers::argument(const ServerPlan* server) const {
  auto found = std::find(own.begin(), own.end(), server);
  // A server that is null or not in the list gives the empty text; the second in it gives
  // "OWN_SERVERS[1]".
  if (server == nullptr || found == own.end()) return "";
  return "OWN_SERVERS[" + std::to_string(found - own.begin()) + "]";
}

FileServers file_servers(const OperationGroup& group, const ProjectServers& servers) {
  FileServers out{group.base_env, servers.base_variables(), {}};
  for (const GroupedOperation& op : group.operations) {
    const ServerPlan* own = servers.own(op.api);
    // Plans are compared by address, and the list points into `servers`, which must outlive it.
    if (own && std::find(out.own.begin(), out.own.end(), own) == out.own.end()) out.own.push_back(own);
  }
  return out;
}

void add_server_records(TextLines& out, const FileServers& servers) {
  add_server_url(out);
  out.add("const BASE_SERVER: Server = {");
  out.add("  env: " + quoted(servers.base_env) + ",");
  out.add("  url: BASE_URL,");
  add_variables(out, servers.base_variables, "  ");
  out.add("};");
  out.add("");
  // No empty OWN_SERVERS is needed, as argument() then names none.
  if (servers.own.empty()) return;
  out.add("// The own servers of operations and paths, each from its variable, else the API document's.");
  out.add("const OWN_SERVERS: Server[] = [");
  for (const ServerPlan* server : servers.own) {
    out.add("  {");
    out.add("    env: " + quoted(server->env) + ",");
    out.add("    url: process.env[" + quoted(server->env) + "] || " + quoted(server->url) + ",");
    add_variables(out, server->variables, "    ");
    out.add("  },");
  }
  out.add("];");
  out.add("");
}

}  // namespace md::generate_spec
