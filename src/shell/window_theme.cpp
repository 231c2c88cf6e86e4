/*
 * Keeps the window theme in a small file holding just "light" or "dark", and gives each theme its
 * background colour. The page's call is validated, then stored through a temporary file; reading
 * needs no error path, since whatever is not exactly "light" is dark.
 */
#include "shell/window_theme.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/folders.h"

namespace md::shell {
namespace {

const char* theme_name(WindowTheme theme) { return theme == WindowTheme::light ? "light" : "dark"; }

}  // namespace

RgbColour window_background(WindowTheme theme) {
  return theme == WindowTheme::light ? RgbColour{0xF5, 0xF6, 0xFA} : RgbColour{0x0E, 0x0F, 0x14};
}

// The empty path for an unknown folder is a value the others handle: storing fails with a message.
std::filesystem::path window_theme_path(const std::string& app_identifier) {
  auto local = platform::local_app_data_dir();
  if (!local) return {};
  return *local / app_identifier / "window-theme";
}

WindowTheme read_window_theme(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened yields empty text and so dark. The match is exact: "light" with a
  // line end is dark too.
  std::string text(std::istreambuf_iterator<char>(in), {});
  return text == "light" ? WindowTheme::light : WindowTheme::dark;
}

Result<void> store_window_theme(const std::filesystem::path& path, WindowTheme theme) {
  if (path.empty()) return fail("Failed to store the theme: no local application-data folder");
  // A missing file also reads as dark, so without the existence test a first "dark" would never be
  // written.
  if (read_window_theme(path) == theme && std::filesystem::exists(path)) return {};
  std::error_code ec;
  // The error is not tested here: if the folder is missing, opening the file below fails and
  // reports it.
  std::filesystem::create_directories(path.parent_path(), ec);
  // Written beside and renamed over, so that a reader never sees half a file.
  std::filesystem::path written = path;
  // Gives "window-theme.new" in the same folder, so the rename stays within one file system.
  written += ".new";
  {
    std::ofstream out(written, std::ios::binary | std::ios::trunc);
    out << theme_name(theme);
    // Closed before the test, so that a failed flush is noticed before the old file is replaced.
    out.close();
    if (!out) return fail("Failed to store the theme in " + platform::path_text(path));
  }
  std::filesystem::rename(written, path, ec);
  if (ec) {
    std::filesystem::remove(written, ec);
    return fail("Failed to store the theme in " + platform::path_text(path));
  }
  return {};
}

void add_set_theme_operation(PluginOperations& operations, std::filesystem::path path) {
  operations.add(kSetThemeOperation, [path](const PluginCall& call) -> Result<json> {
    auto name = plugin_text_arg(call.args, "theme");
    if (!name) return name.failure();
    // Must come before the conversion below, which would turn an unknown name into dark.
    if (*name != "dark" && *name != "light") return fail("Unknown theme '" + *name + "': expected dark or light");
    auto stored = store_window_theme(path, *name == "light" ? WindowTheme::light : WindowTheme::dark);
    if (!stored) return stored.failure();
    return json(nullptr);
  });
}

}  // namespace md::shell
