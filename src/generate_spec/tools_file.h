#pragma once
// The text of <module folder>.tools.ts: one injectable class with one MCP tool per operation,
// each calling the API through the file's shared request function.
#include <string>
#include <string_view>
#include <vector>

#include "generate_spec/generation_model.h"

namespace md::generate_spec {

std::string render_tools_file(std::string_view group, const std::vector<ParsedApi>& operations,
                              const GenerationConfig& config);

}  // namespace md::generate_spec
