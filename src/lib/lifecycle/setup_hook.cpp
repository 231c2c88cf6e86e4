#include <cstdio>

#include "lib/lifecycle/deep_links.h"
#include "lib/lifecycle/lifecycle.h"
#include "lib/shell_servers/shell_servers.h"
#include "mcp/http_exchange.h"
#include "mcp/stdio_messages.h"
#include "shell/settings.h"
#include "util/owned_threads.h"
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

namespace {

// The child is taken out of its slot first: no lock is held while it is killed and waited for.
void stop_shell_server(ShellServerSlot& slot, const char* line) {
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
}

// Ends the widget servers, stdio servers and the shell's own servers. The stdio servers get their
// grace period side by side on threads of their own; nothing here waits for it.
void end_running_processes(AppState& state) {
  widgets::stop_all_widget_servers(state.widget_servers);
  mcp::disconnect_all_stdio(state.mcp_connection_info, state.mcp_connections, shell::settings().stdio_disconnect_grace);
  stop_shell_server(state.mcp_process, "  Stopping MCP process (PID: %ld)\n");
  stop_shell_server(state.widget_process, "  Stopping widget process (PID: %ld)\n");
}

// The HTTP connections end on a thread of their own: ending a session asks its server.
OwnedThreads& ending_http_connections() {
  static OwnedThreads* threads = new OwnedThreads();  // joined by finish_cleanup, never destroyed
  return *threads;
}

}  // namespace

void on_window_event(WindowEventKind event, AppState& state) {
  if (event == WindowEventKind::other) return;
  std::printf("🪟 Window closing, cleaning up...\n");
  std::printf("🧹 Cleaning up processes...\n");
  std::fflush(stdout);
  file_watcher::stop_all_watchers(state.file_watcher);
  end_running_processes(state);
  std::printf("✅ All processes cleaned up\n");
  std::fflush(stdout);
}

void on_page_replaced(AppState& state, HttpMcpConnectionState& http) {
  std::printf("🔄 New page, ending what the previous page started...\n");
  std::fflush(stdout);
  end_running_processes(state);
  auto ids = http.connections.with([](auto& map) {
    std::vector<std::string> out;
    for (const auto& [id, connection] : map) out.push_back(id);
    return out;
  });
  if (!ids.empty()) {
    ending_http_connections().start([&http, ids] {
      for (const std::string& id : ids) mcp::disconnect_http(http, id);
    });
  }
}

void finish_cleanup() {
  mcp::wait_for_stdio_disconnects();
  ending_http_connections().join_all();
}

}  // namespace md
