#pragma once
// The Node.js programs as this platform names them, and the PATH of a child of the private copy.
#include "platform/node_locations.h"
#include "platform/process.h"

namespace md {

// node.exe, npm.cmd and npx.cmd on Windows; node, npm and npx elsewhere.
const platform::NodeToolFiles& node_program_names();

// Gives the child the private Node.js's folder (when one is found), the list separator and the
// backend's own PATH as its PATH; without a private folder the child keeps the inherited PATH.
void put_private_node_first(platform::ProcessSpec& spec);

}  // namespace md
