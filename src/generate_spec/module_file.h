#pragma once
// The text of <module folder>.module.ts: the framework module that lists the group's tools,
// resources and prompts classes.
#include <string>
#include <string_view>

namespace md::generate_spec {

std::string render_module_file(std::string_view group);

}  // namespace md::generate_spec
