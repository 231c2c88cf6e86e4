// The Node.js folders for a widget server's PATH. The shared program lookup (the private copy's
// folder and the usual install folders) is not part of the platform layer yet; until it is, no
// extra folders are known and the server's PATH is the studio's own. Replace this body with
// `find_private_node()` and `node_install_locations()` once they exist.
#include "widgets/node_path.h"

namespace md::widgets {

NodeFolders node_folders() { return {}; }

}  // namespace md::widgets
