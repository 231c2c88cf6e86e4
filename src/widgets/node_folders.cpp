// The Node.js folders for a widget server's PATH: the private copy and the usual install folders.
#include "platform/folders.h"
#include "platform/node_locations.h"
#include "widgets/node_path.h"

namespace md::widgets {

NodeFolders node_folders() {
  NodeFolders folders;
  if (auto folder = platform::find_private_node()) folders.private_node = platform::path_text(*folder);
  folders.install_locations = platform::node_install_locations();
  return folders;
}

}  // namespace md::widgets
