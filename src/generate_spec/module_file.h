#pragma once
// The text of <module folder>.module.ts: the framework module that lists the group's tools,
// resources and prompts classes.
#include <string>
#include <string_view>

namespace md::generate_spec {

std::string render_module_file(std::string_view group, std::string_view stem);

}  // namespace md::generate_spec
