#pragma once
// Unpacking an archive held in memory (ZIP, or tar with any compression) into a folder.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace md {

// The parts of an entry name below the target folder: "." parts dropped, ".." resolved. None
// when the name holds a NUL, is absolute (root separator, drive or share) or climbs above its
// start. Both "/" and "\" separate parts.
std::optional<std::vector<std::string>> safe_entry_parts(std::string_view name);

// Whether a link target, read from the link's folder `depth` levels below the target folder,
// stays inside it: relative, with ".." parts only at its start and no more of them than `depth`.
bool is_contained_link_target(std::string_view target, std::size_t depth);

// Called after each folder or file written: its zero-based index and the archive's entry count.
using OnEntryWritten = std::function<void(std::size_t index, std::size_t count)>;

// Writes every entry below `target`. Entries whose names are unsafe, that would be written
// through a link, or that are links leading outside are skipped. Files get their permission
// bits; contents are copied through an 8192-byte buffer.
// Failures: "Failed to open zip archive: ", "Failed to read zip entry: ", "Failed to create
// file: ", "Failed to extract file: " followed by the cause.
Result<void> extract_archive(std::string_view bytes, const std::filesystem::path& target,
                             const OnEntryWritten& on_written);

}  // namespace md
