#include "lib/lifecycle/deep_links.h"

#include <cstdio>

namespace md {

std::string deep_link_log_form(const std::string& text) {
  std::string out;
  bool skipping = false;
  for (char c : text) {
    if (c == '"') skipping = false;
    if (!skipping && (c == '?' || c == '#')) skipping = true;
    if (!skipping) out += c;
  }
  return out;
}

void handle_deep_link(const shell::AppHandle&, const std::string& url) {
  std::printf("🔗 Routing URL: %s\n", deep_link_log_form(url).c_str());
  std::printf("🔗 Unknown deep link URL: %s\n", deep_link_log_form(url).c_str());
}

void on_deep_link_event(const shell::AppHandle& app, const std::string& payload) {
  std::printf("🔗 Deep link event received via listener!\n");
  handle_deep_link(app, payload);
}

}  // namespace md
