/*
 * Feeds the application's own scheme from the embedded files; an empty result means that the table
 * is broken, as an unknown path yields the root shell with status 200.
 */
#include "shell/gtk/asset_source.h"

#include "shell/assets/asset_lookup.h"
#include "shell/permissions/plugin_call_check.h"

namespace md::shell::gtk {

AssetSource embedded_asset_source() {
  return [](std::string_view path) -> std::optional<ServedAsset> {
    auto asset = assets::find_embedded_asset(path);
    if (!asset) return std::nullopt;
    return ServedAsset{200, asset->content_type, std::move(asset->body)};
  };
}

bool is_app_url(std::string_view url) { return permissions::is_application_page(url); }

}  // namespace md::shell::gtk
