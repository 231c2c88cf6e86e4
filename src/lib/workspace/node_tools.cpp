/*
 * Supplies the platform's program names and the PATH that lets a child find the private node
 * before another one.
 */
#include "lib/workspace/node_tools.h"

#include "platform/folders.h"
#include "platform/program_lookup.h"

namespace md {

const platform::NodeToolFiles& node_program_names() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  static const platform::NodeToolFiles names = platform::node_tool_files(platform::native_path_form());
  return names;
}

void put_private_node_first(platform::ProcessSpec& spec) {
  auto folder = platform::find_private_node();
  if (!folder) return;
  platform::set_child_path(spec, platform::node_first_path(platform::path_text(*folder), {},
                                                           platform::env_text("PATH").value_or(""),
                                                           platform::native_path_form()));
}

}  // namespace md
