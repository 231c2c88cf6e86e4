#pragma once
// The text of <module folder>.prompts.ts: one help prompt for the module's tools.
#include <string>
#include <string_view>

namespace md::generate_spec {

std::string render_prompts_file(std::string_view group, std::string_view stem);

}  // namespace md::generate_spec
