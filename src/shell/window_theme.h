#pragma once
// The backend's copy of the page's colour theme, so that a window opens in the theme's background
// before its page has painted. The page sends every change through `plugin:interface|set_theme`.
#include <cstdint>
#include <filesystem>
#include <string>

#include "shell/plugin_operations.h"
#include "util/result.h"

namespace md::shell {

inline constexpr const char* kSetThemeOperation = "plugin:interface|set_theme";

enum class WindowTheme { dark, light };

struct RgbColour {
  std::uint8_t red, green, blue;
};

// The page's own background of the theme (web/lib/route-shell/theme-script.ts).
RgbColour window_background(WindowTheme theme);

// <local application data>/<identifier>/window-theme; empty when that folder is unknown.
std::filesystem::path window_theme_path(const std::string& app_identifier);
// As the page reads its own: anything but a stored "light" (or no file) is dark.
WindowTheme read_window_theme(const std::filesystem::path& path);
Result<void> store_window_theme(const std::filesystem::path& path, WindowTheme theme);

// plugin:interface|set_theme {theme: "dark" | "light"}: stores the theme at `path`.
void add_set_theme_operation(PluginOperations& operations, std::filesystem::path path);

}  // namespace md::shell
