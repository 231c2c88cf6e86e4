#pragma once
// The web view's drawing path, chosen once before any thread starts.
#include <filesystem>

namespace md::shell::gtk {

// True when `dri_dir` holds a GPU render node ("renderD128" and the like).
bool has_render_node(const std::filesystem::path& dri_dir);

// Without a render node WebKit's DMA-BUF renderer has no GPU buffers to share and copies every
// frame through shared memory: its first frames wait for about a second and its web process holds
// about 100 MiB more. The older drawing path is taken then; it draws the same pixels. A value the
// user set in the environment wins. The web processes inherit the environment, so this runs before
// any thread starts.
void choose_web_view_renderer(const std::filesystem::path& dri_dir = "/dev/dri");

}  // namespace md::shell::gtk
