/*
 * Scans a device folder for a render node and, when there is none, switches WebKit to CPU painting
 * through an environment variable.
 */
#include "shell/gtk/web_view_painting.h"

#include <glib.h>

#include <string>
#include <system_error>

namespace md::shell::gtk {

bool has_render_node(const std::filesystem::path& dri_dir) {
  std::error_code ec;
  // A missing or unreadable folder sets ec, which ends the loop and counts as no render node.
  for (std::filesystem::directory_iterator it(dri_dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

void choose_web_view_painting(const std::filesystem::path& dri_dir) {
  // FALSE leaves a value that is already set untouched.
  if (!has_render_node(dri_dir)) g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
}

}  // namespace md::shell::gtk
