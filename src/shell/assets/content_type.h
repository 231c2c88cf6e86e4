#pragma once
// The content type the window is served for a file, by its extension.
#include <string_view>

namespace md::shell::assets {

// "application/octet-stream" for an extension the interface does not use.
std::string_view content_type_for_path(std::string_view path);

}  // namespace md::shell::assets
