#pragma once
// The table the build generates from web/out: every file brotli-compressed, sorted by path.
#include <cstddef>
#include <span>
#include <string_view>

namespace md::shell::assets {

struct EmbeddedFile {
  std::string_view path;          // "/chat/index.html"
  std::string_view content_type;  // by the file's extension
  std::size_t offset;             // of the brotli stream in the blob
  std::size_t compressed_size;
  std::size_t size;               // decompressed
};

// Sorted by path; identical files share one stream.
std::span<const EmbeddedFile> embedded_files();
// The brotli streams of every file.
const unsigned char* embedded_blob();
// The policy source text ("'sha256-...'") of every script file, in path order.
std::span<const std::string_view> embedded_script_hashes();

}  // namespace md::shell::assets
