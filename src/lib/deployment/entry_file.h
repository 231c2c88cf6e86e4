#pragma once
// Reading the files that go into the deployment archive. Failures carry the archive's error texts.
#include <cstdint>
#include <filesystem>
#include <string>

#include "util/result.h"

namespace md {

// Whether the file (links followed) can go into the archive: "File open error: {}" when it cannot
// be opened as a file (a folder cannot), "Zip write error: {}" when it is too large for an
// archive without the large-file extension.
Result<void> check_entry_file(const std::filesystem::path& path);

// Reads the whole content into `content` (its memory is reused): "File open error: {}" or
// "File read error: {}".
Result<void> read_entry_file(const std::filesystem::path& path, std::string& content);

}  // namespace md
