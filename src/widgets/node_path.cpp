#include "widgets/node_path.h"

#include "platform/environment.h"
#include "util/text.h"

namespace md::widgets {

std::string extended_path(const NodeFolders& folders) {
  std::vector<std::string> parts;
  if (folders.private_node) parts.push_back(*folders.private_node);
  parts.insert(parts.end(), folders.install_locations.begin(), folders.install_locations.end());
  auto own = platform::get_env("PATH");
  parts.push_back(own && is_valid_utf8(*own) ? *own : std::string());
  return platform::join_path_list(parts);
}

}  // namespace md::widgets
