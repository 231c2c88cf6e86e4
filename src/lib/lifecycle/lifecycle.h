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
void on_window_event(WindowEventKind event, AppState& state);
void on_second_instance(const shell::AppHandle& app, const std::vector<std::string>& args, const std::string& cwd);

// The window labelled "main", or nothing.
std::shared_ptr<shell::Window> get_main_window(const shell::AppHandle& app);

}  // namespace md
