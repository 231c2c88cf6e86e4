#pragma once
// The values a scoped argument may take: file paths and URLs.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace md::shell::permissions {

// True when the URL matches one of the patterns, where "*" stands for any text.
bool url_in_scope(const std::vector<std::string>& patterns, std::string_view url);

// The path with every link resolved, when it lies directly inside a folder a pattern names
// ("$TEMP/*": a file directly inside the temporary folder, not in a subfolder, and not a folder).
// The shell's file operations work on the returned path.
Result<std::filesystem::path> resolve_file_in_scope(const std::vector<std::string>& patterns,
                                                   std::string_view path_text);

}  // namespace md::shell::permissions
