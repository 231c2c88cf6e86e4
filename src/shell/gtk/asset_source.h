#pragma once
// Where the pages of the application's own scheme come from.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace md::shell::gtk {

inline constexpr const char* kAppScheme = "marrowdesk-app";
inline constexpr const char* kAppOrigin = "marrowdesk-app://localhost";

struct ServedAsset {
  int status = 200;
  std::string content_type;
  std::string body;
};

// Looks a path ("/index.html", "/chat/") up in the embedded files.
using AssetSource = std::function<std::optional<ServedAsset>(std::string_view path)>;

AssetSource embedded_asset_source();

// True for URLs of the application's own origin.
bool is_app_url(std::string_view url);

}  // namespace md::shell::gtk
