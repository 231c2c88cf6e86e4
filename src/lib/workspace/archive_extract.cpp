/*
 * Unpacks an in-memory ZIP or tar archive into a folder through libarchive. The archive is read
 * twice, because a libarchive reader only moves forward: the first pass counts the headers so that
 * progress can be given against a total, and the second opens a new reader and writes. In the
 * second pass an entry's name is reduced to parts below the target, the folders on its way are
 * tested for links, and its type then picks the writer. Entries refused by these tests are
 * skipped, while a read or write error ends the run and leaves earlier files in place.
 */
#include "lib/workspace/archive_extract.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <system_error>

#include "platform/folders.h"

namespace md {
namespace fs = std::filesystem;
namespace {

// Frees the reader on every early return; archive_read_free also closes it.
struct ArchiveDeleter {
  void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveDeleter>;

// libarchive gives null when no error text is set, and a std::string must not be built from null.
std::string archive_error(archive* a) {
  const char* text = archive_error_string(a);
  return text ? text : "unknown archive error";
}

// Reads errno, so call it right after the failing operation, before another call can overwrite it.
std::string os_error_text() { return std::error_code(errno, std::generic_category()).message(); }

// The reader points into `bytes` and makes no copy, so the buffer must outlive the returned
// reader.
Result<ArchivePtr> open_archive(std::string_view bytes) {
  ArchivePtr a(archive_read_new());
  if (!a) return fail("Failed to open zip archive: out of memory");
  archive_read_support_format_zip(a.get());
  archive_read_support_format_tar(a.get());
  archive_read_support_filter_all(a.get());
  if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
    return fail("Failed to open zip archive: " + archive_error(a.get()));
  }
  return a;
}

// ARCHIVE_OK with an entry, or the end (nullptr), or a failure.
Result<archive_entry*> next_entry(archive* a) {
  archive_entry* entry = nullptr;
  int rc = archive_read_next_header(a, &entry);
  if (rc == ARCHIVE_EOF) return static_cast<archive_entry*>(nullptr);
  // A warning still delivers a usable entry. The entry belongs to the reader and is reused by the
  // next header call, so callers must not keep it.
  if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) return fail(archive_error(a));
  return entry;
}

// The entry count comes from a first pass over the headers.
Result<std::size_t> count_entries(std::string_view bytes) {
  auto a = open_archive(bytes);
  if (!a) return a.failure();
  std::size_t count = 0;
  while (true) {
    auto entry = next_entry(a->get());
    if (!entry) {
      // libarchive recognises the format only when it reads the first header, so a failure at
      // count 0 means that the bytes could not be opened as an archive.
      return fail((count == 0 ? "Failed to open zip archive: " : "Failed to read zip entry: ") + entry.error());
    }
    if (!*entry) return count;
    ++count;
    if (archive_read_data_skip(a->get()) != ARCHIVE_OK) return fail("Failed to read zip entry: " + archive_error(a->get()));
  }
}

// The backslash separates on every platform, so "a\b" has two parts on Linux as well.
bool is_separator(char c) { return c == '/' || c == '\\'; }

fs::path join_parts(const fs::path& root, const std::vector<std::string>& parts) {
  fs::path out = root;
  for (const std::string& part : parts) out /= platform::path_from_text(part);
  return out;
}

// Whether a folder on the way to the entry is a link: writing through it could leave the target.
bool passes_through_link(const fs::path& root, const std::vector<std::string>& parts) {
  fs::path at = root;
  // Stops before the last part: for {"a", "b", "c"} it tests a and a/b, but not c. The file and
  // link writers deal with a link at the last place themselves.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    at /= platform::path_from_text(parts[i]);
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(at, ec))) return true;
  }
  return false;
}

// Replaces a link at the place of a file or link about to be written, so nothing writes through it.
void remove_link_at(const fs::path& path) {
  std::error_code ec;
  // symlink_status looks at the link and not at its target, so a dangling link is found too.
  if (fs::is_symlink(fs::symlink_status(path, ec))) fs::remove(path, ec);
}

// Reads the data of the reader's current entry, so it must run before the next header is read.
Result<void> write_file(archive* a, const fs::path& path, archive_entry* entry) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);  // a failure shows when the file is created
  // Must precede the open, which would follow a link and truncate the file it points to.
  remove_link_at(path);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return fail("Failed to create file: " + os_error_text());
  char buffer[8192];
  while (true) {
    la_ssize_t n = archive_read_data(a, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      // Retry and warning codes are negative but not fatal, so the loop reads on; other negative
      // codes end the extraction.
      if (n == ARCHIVE_RETRY) continue;
      if (n != ARCHIVE_WARN) return fail("Failed to extract file: " + archive_error(a));
      continue;
    }
    out.write(buffer, n);
    if (!out) return fail("Failed to extract file: " + os_error_text());
  }
  out.close();
  // Closing flushes the stream's buffer, so a full disk may show only here.
  if (!out) return fail("Failed to extract file: " + os_error_text());
#ifndef _WIN32
  // The mask drops the setuid, setgid and sticky bits, and 0600 keeps the file readable and
  // writable for its owner: 0555 becomes 0755. Mode 0 leaves the permissions from creation.
  if (mode_t perm = archive_entry_perm(entry) & 0777) {
    fs::permissions(path, static_cast<fs::perms>(perm | 0600), ec);
  }
#else
  (void)entry;
#endif
  return {};
}

Result<void> write_link(const fs::path& path, const std::string& target) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  // create_symlink does not replace what exists. A folder that still has contents is not removed,
  // and the creation below then reports the failure.
  if (fs::exists(fs::symlink_status(path, ec))) fs::remove(path, ec);
  fs::create_symlink(platform::path_from_text(target), path, ec);
  if (ec) return fail("Failed to create file: " + ec.message());
  return {};
}

// A hard link becomes an independent copy. Its source must already be on disk, or the copy fails
// and ends the extraction.
Result<void> write_hard_link_copy(const fs::path& root, const std::vector<std::string>& source_parts,
                                  const fs::path& path) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  remove_link_at(path);
  fs::copy_file(join_parts(root, source_parts), path, fs::copy_options::overwrite_existing, ec);
  if (ec) return fail("Failed to create file: " + ec.message());
  return {};
}

// Relative, without a drive and without NUL.
bool is_plain_relative(std::string_view path) {
  if (path.empty() || is_separator(path.front())) return false;
  // Applies on every platform and to any first character, so "C:x" and "a:b" are both refused.
  if (path.size() >= 2 && path[1] == ':') return false;  // a drive
  return path.find('\0') == std::string_view::npos;
}

// The parts between separators, without empty and "." parts.
std::vector<std::string_view> path_parts(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // The step past each separator takes start to size + 1 after the last part, which ends the loop.
  // "a//b/" yields "a", "", "b" and "", of which "a" and "b" are kept.
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !is_separator(path[end])) ++end;
    std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

}  // namespace

std::optional<std::vector<std::string>> safe_entry_parts(std::string_view name) {
  if (!is_plain_relative(name)) return std::nullopt;
  std::vector<std::string> parts;
  for (std::string_view part : path_parts(name)) {
    if (part == "..") {
      // "a/../b" gives {"b"}, but "a/../../b" finds nothing left to remove and is refused. A name
      // such as "./" gives an empty list, which stands for the target folder itself.
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
    } else {
      parts.emplace_back(part);
    }
  }
  return parts;
}

bool is_contained_link_target(std::string_view target, std::size_t depth) {
  if (!is_plain_relative(target)) return false;
  std::size_t climbs = 0;
  bool descending = false;
  for (std::string_view part : path_parts(target)) {
    if (part == "..") {
      // A ".." after a name is refused because that name may itself be a link, whose parent is not
      // the folder the text suggests.
      if (descending) return false;
      ++climbs;
    } else {
      descending = true;
    }
  }
  // A link at a/b/link has depth 2, so "../../x" passes and "../../../x" does not.
  return climbs <= depth;
}

Result<void> extract_archive(std::string_view bytes, const fs::path& target, const OnEntryWritten& on_written) {
  auto count = count_entries(bytes);
  if (!count) return count.failure();
  auto a = open_archive(bytes);
  if (!a) return a.failure();

  for (std::size_t index = 0; index < *count; ++index) {
    auto next = next_entry(a->get());
    if (!next) return fail("Failed to read zip entry: " + next.error());
    archive_entry* entry = *next;
    if (!entry) return fail("Failed to read zip entry: the archive ended early");

    const char* raw_name = archive_entry_pathname(entry);
    auto parts = raw_name ? safe_entry_parts(raw_name) : std::nullopt;
    if (!parts || passes_through_link(target, *parts)) continue;
    fs::path out = join_parts(target, *parts);
    std::string name(raw_name);
    mode_t type = archive_entry_filetype(entry);

    // A trailing separator also marks a folder, whatever type the entry states.
    if (type == AE_IFDIR || (!name.empty() && is_separator(name.back()))) {
      std::error_code ec;
      fs::create_directories(out, ec);  // a failure is ignored
    } else if (parts->empty()) {
      continue;  // a file entry naming the folder itself
    } else if (const char* source = archive_entry_hardlink(entry)) {
      // Tested before the file type, since a hard link entry can be typed as a regular file
      // without carrying data.
      auto source_parts = safe_entry_parts(source);
      if (!source_parts || source_parts->empty() || passes_through_link(target, *source_parts)) continue;
      if (auto copied = write_hard_link_copy(target, *source_parts, out); !copied) return copied;
    } else if (type == AE_IFLNK) {
      const char* link = archive_entry_symlink(entry);
      // The empty list was handled above, so the subtraction cannot wrap around.
      if (!link || !is_contained_link_target(link, parts->size() - 1)) continue;
      if (auto linked = write_link(out, link); !linked) return linked;
    } else if (type == AE_IFREG || type == 0) {
      if (auto written = write_file(a->get(), out, entry); !written) return written;
    } else {
      continue;  // devices, pipes and sockets are not unpacked
    }
    // Skipped entries make no call, so the indexes can have gaps and the last one may be below
    // count - 1.
    if (on_written) on_written(index, *count);
  }
  return {};
}

}  // namespace md
