#pragma once
// How the web view paints, chosen once before any thread starts.
#include <filesystem>

namespace md::shell::gtk {

// True when `dri_dir` holds a GPU render node ("renderD128" and the like).
bool has_render_node(const std::filesystem::path& dri_dir);

// Without a render node the GL that WebKit paints its tiles through is a software one: painting
// through it is slow and keeps GPU-sized raster caches in the web process's own memory (about
// 80 MiB for the start screen). WebKit then paints on the CPU instead; it still composites as
// before, so the pixels are the same. A value the user set in the environment wins. The web
// processes inherit the environment, so this runs before any thread starts.
void choose_web_view_painting(const std::filesystem::path& dri_dir = "/dev/dri");

}  // namespace md::shell::gtk
