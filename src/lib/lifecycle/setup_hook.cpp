#include <cstdio>

#include "lib/lifecycle/deep_links.h"
#include "lib/lifecycle/lifecycle.h"
#include "lib/shell_servers/shell_servers.h"
#include "mcp/stdio_messages.h"
#include "shell/settings.h"
#include "util/text.h"

namespace md {

void setup_app(const shell::AppHandle& app, AppState& state) {
  std::printf("✅ Marrowdesk initialized in pure desktop-shell mode (no external server)\n");
  state.file_watcher.app_handle.with([&](auto& slot) { slot = app; });
  std::printf("👁️ File watcher initialized for hot reload\n");
  state.mcp_app_handle.with([&](auto& slot) { slot = app; });
  std::printf("🔐 MCP OAuth discovery initialized\n");
  std::printf("🔗 Registering deep link handler...\n");
  shell::AppHandle listener_app = app;
  app->listen("deep-link://new-url",
              [listener_app](const std::string& payload) { on_deep_link_event(listener_app, payload); });
  if (auto urls = app->launch_deep_links()) {
    std::vector<std::string> shown;
    for (const auto& u : *urls) shown.push_back(deep_link_argument_log_form(u));
    std::printf("🔗 App launched with deep link URLs: %s\n", debug_list(shown).c_str());
    std::fflush(stdout);
    for (const auto& u : *urls) handle_deep_link(app, u);
  }
  std::printf("🔗 Deep link handler registered\n");
  std::fflush(stdout);
}

void on_window_event(WindowEventKind event, AppState& state) {
  if (event == WindowEventKind::other) return;
  std::printf("🪟 Window closing, cleaning up...\n");
  std::printf("🧹 Cleaning up processes...\n");
  std::fflush(stdout);
  file_watcher::stop_all_watchers(state.file_watcher);
  widgets::stop_all_widget_servers(state.widget_servers);
  mcp::disconnect_all_stdio(state.mcp_connection_info, state.mcp_connections, shell::settings().stdio_disconnect_grace);
  // The child is taken out of its slot first: no lock is held while it is killed and waited for.
  auto stop = [](ShellServerSlot& slot, const char* line) {
    std::optional<ShellServerProcess> held = slot.with([](auto& value) {
      std::optional<ShellServerProcess> taken = std::move(value);
      value.reset();
      return taken;
    });
    if (!held) return;
    std::printf(line, held->pid());
    std::fflush(stdout);
    held->terminate();
    held->wait();
  };
  stop(state.mcp_process, "  Stopping MCP process (PID: %ld)\n");
  stop(state.widget_process, "  Stopping widget process (PID: %ld)\n");
  std::printf("✅ All processes cleaned up\n");
  std::fflush(stdout);
}

}  // namespace md
