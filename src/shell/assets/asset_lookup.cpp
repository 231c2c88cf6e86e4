/*
 * Finds files in a table embedded in the program and unpacks them with Brotli. A request path is
 * first mapped to a table path, and that entry is then decompressed into a fresh buffer. An
 * unknown request yields the index page, whereas an unknown table path given directly is a
 * failure.
 */
#include "shell/assets/asset_lookup.h"

#include <brotli/decode.h>

#include <algorithm>

#include "shell/assets/embedded_table.h"
#include "util/text.h"

namespace md::shell::assets {
namespace {

const EmbeddedFile* find_file(std::string_view path) {
  // Binary search: the table must be sorted by path in byte order, or entries that exist are
  // missed.
  auto files = embedded_files();
  auto it = std::lower_bound(files.begin(), files.end(), path,
                             [](const EmbeddedFile& file, std::string_view key) { return file.path < key; });
  return it != files.end() && it->path == path ? &*it : nullptr;
}

}  // namespace

std::string resolve_asset_path(std::string_view request_path) {
  if (!request_path.empty() && request_path.back() == '/') request_path.remove_suffix(1);
  std::string path = percent_decode(request_path);
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  if (path.empty()) return "/index.html";
  // /docs/ is tried as /docs, /docs.html and /docs/index.html, in that order.
  for (const std::string& candidate : {"/" + path, "/" + path + ".html", "/" + path + "/index.html"}) {
    if (find_file(candidate)) return candidate;
  }
  return "/index.html";
}

Result<EmbeddedAsset> embedded_asset_at(std::string_view table_path) {
  const EmbeddedFile* file = find_file(table_path);
  if (!file) return fail("No embedded file " + std::string(table_path));
  EmbeddedAsset asset{std::string(file->path), std::string(file->content_type), std::string(file->size, '\0')};
  std::size_t size = asset.body.size();
  BrotliDecoderResult result = BrotliDecoderDecompress(
      file->compressed_size, embedded_blob() + file->offset, &size, reinterpret_cast<uint8_t*>(asset.body.data()));
  // The size is compared too, since a shorter result would leave zero bytes at the end of the
  // body.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != file->size) {
    return fail("Embedded file " + asset.path + " cannot be decompressed");
  }
  return asset;
}

Result<EmbeddedAsset> find_embedded_asset(std::string_view request_path) {
  return embedded_asset_at(resolve_asset_path(request_path));
}

}  // namespace md::shell::assets
