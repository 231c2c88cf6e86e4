/*
 * Hands the chosen folders and the studio's PATH to the platform's joiner, in the path form native
 * to this system.
 */
#include "platform/node_locations.h"
#include "platform/program_lookup.h"
#include "widgets/node_path.h"

namespace md::widgets {

std::string extended_path(const NodeFolders& folders) {
  return platform::node_first_path(folders.private_node, folders.install_locations,
                                   platform::env_text("PATH").value_or(""), platform::native_path_form());
}

}  // namespace md::widgets
