/*
 * Picks a content type from the extension of a path's last segment, matched exactly and with case
 * against a fixed table, and falls back to plain bytes.
 */
#include "shell/assets/content_type.h"

#include <array>
#include <utility>

namespace md::shell::assets {

std::string_view content_type_for_path(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".txt", "text/plain; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".png", "image/png"},
      {".webp", "image/webp"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
  }};
  // A dot in a directory name must not count: "/v1.2/readme" is cut to "readme", which has no
  // extension.
  std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  // The dot stays in the extension, as in the table.
  std::string_view extension = name.substr(dot);
  for (const auto& [known, type] : kTypes) {
    if (extension == known) return type;
  }
  return "application/octet-stream";
}

}  // namespace md::shell::assets
