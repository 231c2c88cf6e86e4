#pragma once
// Whole-file reads and writes of generated files; errors carry the system's text.
#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.h"

namespace md::generate_spec {

Result<std::string> read_text_file(const std::filesystem::path& path);

// Creates or replaces the file with exactly `text`.
Result<void> write_text_file(const std::filesystem::path& path, std::string_view text);

}  // namespace md::generate_spec
