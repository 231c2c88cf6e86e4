#pragma once
// The interface's files as the window's own scheme serves them.
#include <string>
#include <string_view>

#include "util/result.h"

namespace md::shell::assets {

struct EmbeddedAsset {
  std::string path;          // the table entry that answered, e.g. "/chat/index.html"
  std::string content_type;  // e.g. "text/html; charset=utf-8"
  std::string body;          // decompressed
};

// The table path a request path resolves to: one trailing "/" removed, percent-decoded, then the
// path itself, the path with ".html", the path with "/index.html", else the root shell
// "/index.html" (so unknown routes and "/favicon.ico" show the root shell).
std::string resolve_asset_path(std::string_view request_path);

// The file for a request path (the path of the URL, without query or fragment), decompressed.
// Fails only when the table is broken.
Result<EmbeddedAsset> find_embedded_asset(std::string_view request_path);

// The decompressed file at exactly this table path; fails when there is none.
Result<EmbeddedAsset> embedded_asset_at(std::string_view table_path);

}  // namespace md::shell::assets
