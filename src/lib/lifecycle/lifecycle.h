#pragma once
// The setup hook, the window-event handler and the second-launch callback.
#include <string>
#include <vector>

#include "lib/app_state.h"
#include "shell/app_handle.h"
#include "shell/state_manager.h"

namespace md {

enum class WindowEventKind { close_requested, destroyed, other };

void setup_app(const shell::AppHandle& app, AppState& state);
// Ends what the backend keeps running: at once, but for the stdio servers' grace periods, which
// run side by side afterwards (finish_cleanup waits for them).
void on_window_event(WindowEventKind event, AppState& state);
// The window's top frame committed a new page: the connections and servers that the previous page
// started have no page left to reach them, and are ended.
void on_page_replaced(AppState& state, HttpMcpConnectionState& http);
// Waits for the servers being ended (at most about one grace period); before the process exits.
void finish_cleanup();
void on_second_instance(const shell::AppHandle& app, const std::vector<std::string>& args, const std::string& cwd);

// The window labelled "main", or nothing.
std::shared_ptr<shell::Window> get_main_window(const shell::AppHandle& app);

}  // namespace md
