/*
 * Builds a zip or an xz-compressed tar in memory from a list of items and returns its bytes as a
 * string. Items are written in the order given, each as a header followed by data if it is a file.
 */
#pragma once
// Archives made by the tests with libarchive's writer.
#include <archive.h>
#include <archive_entry.h>

#include <string>
#include <vector>

namespace md::test {

struct ArchiveItem {
  enum class Kind { file, folder, link, hard_link };
  std::string name;
  std::string content;  // a file's bytes; a link's target
  Kind kind = Kind::file;
  int perm = 0644;
};

enum class ArchiveFormat { zip, tar_xz };

inline std::string make_archive(const std::vector<ArchiveItem>& items, ArchiveFormat format) {
  // The finished archive must fit in these 16 MiB, since libarchive writes into this fixed block.
  std::vector<char> buffer(16 << 20);
  size_t used = 0;
  archive* a = archive_write_new();
  if (format == ArchiveFormat::zip) {
    archive_write_set_format_zip(a);
  } else {
    archive_write_set_format_pax_restricted(a);
    archive_write_add_filter_xz(a);
  }
  archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
  for (const auto& item : items) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, item.name.c_str());
    archive_entry_set_perm(e, item.perm);
    switch (item.kind) {
      case ArchiveItem::Kind::file:
        archive_entry_set_filetype(e, AE_IFREG);
        // The size belongs to the header, so it is set before the header is written.
        archive_entry_set_size(e, static_cast<la_int64_t>(item.content.size()));
        break;
      case ArchiveItem::Kind::folder:
        archive_entry_set_filetype(e, AE_IFDIR);
        break;
      case ArchiveItem::Kind::link:
        archive_entry_set_filetype(e, AE_IFLNK);
        archive_entry_set_symlink(e, item.content.c_str());
        break;
      case ArchiveItem::Kind::hard_link:
        archive_entry_set_filetype(e, AE_IFREG);
        // A target on a regular entry makes it a hard link, which carries no data of its own.
        archive_entry_set_hardlink(e, item.content.c_str());
        break;
    }
    archive_write_header(a, e);
    if (item.kind == ArchiveItem::Kind::file) archive_write_data(a, item.content.data(), item.content.size());
    archive_entry_free(e);
  }
  // Closing writes out what is still buffered and the archive's end, so `used` is final only after
  // this.
  archive_write_close(a);
  archive_write_free(a);
  return std::string(buffer.data(), used);
}

}  // namespace md::test
