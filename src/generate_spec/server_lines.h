#pragma once
// The server records of a tools file: the group's server, where its URL holds variables, and the
// own servers of the group's operations, each read from its variable.
#include <string>
#include <vector>

#include "generate_spec/operation_groups.h"
#include "generate_spec/servers.h"
#include "generate_spec/text_lines.h"

namespace md::generate_spec {

struct FileServers {
  std::string base_env;  // the group's base-URL variable
  std::vector<ServerVariablePlan> base_variables;
  std::vector<const ServerPlan*> own;  // in the order met

  // Whether the requests need the records: an own server or variables of the group's.
  bool any() const { return !own.empty() || !base_variables.empty(); }
  // The argument that names the operation's own server, empty without one.
  std::string argument(const ServerPlan* server) const;
};

FileServers file_servers(const OperationGroup& group, const ProjectServers& servers);

// BASE_SERVER and OWN_SERVERS, after the helper that fills their variables in.
void add_server_records(TextLines& out, const FileServers& servers);

}  // namespace md::generate_spec
