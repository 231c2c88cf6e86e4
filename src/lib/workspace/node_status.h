#pragma once
// Which Node.js the studio can use: a system Node.js first, else the private copy.
#include <optional>
#include <string>

#include "util/json.h"

namespace md {

struct NodeStatus {
  std::optional<std::string> version;
  std::optional<std::string> npm_version;
  // The system node program, or the private copy's folder.
  std::optional<std::string> path;
  bool installed = false;
  bool bundled = false;  // the private copy
};

// Keys in the order installed, bundled, version, npm_version, path.
ordered_json to_json(const NodeStatus& status);

// The Node.js found through the install folders and PATH; prints "[NodeCheck]" lines.
NodeStatus probe_system_node();
// The first private distribution whose node answers.
std::optional<NodeStatus> probe_private_node();
NodeStatus node_status();

// What get_nodejs_setup_status answers.
ordered_json nodejs_setup_status();

}  // namespace md
