#pragma once
// The PATH a widget development server starts with: the private Node.js folder, the usual Node.js
// install folders that exist, then the studio's own PATH.
#include <optional>
#include <string>
#include <vector>

namespace md::widgets {

struct NodeFolders {
  std::optional<std::string> private_node;     // the private copy's folder that holds node.exe
  std::vector<std::string> install_locations;  // the install folders that exist, in search order
};

// The private copy and the usual install folders of this machine.
NodeFolders node_folders();

// The folders joined with the platform's list separator, the studio's own PATH last (empty when
// it is unset or not valid Unicode).
std::string extended_path(const NodeFolders& folders);

}  // namespace md::widgets
