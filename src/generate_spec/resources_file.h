#pragma once
// The text of <module folder>.resources.ts: one informational resource about the module.
#include <string>
#include <string_view>

namespace md::generate_spec {

std::string render_resources_file(std::string_view group, std::string_view stem);

}  // namespace md::generate_spec
