#pragma once
// Assembles the application: shell services in their order, managed state, hooks, and the run.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/app_config.h"
#include "shell/application_core.h"
#include "shell/state_manager.h"

namespace md::shell::gtk {

struct ServiceStart {
  const AppConfig& config;
  const std::vector<std::string>& args;  // the program path first
  const std::string& cwd;
  ApplicationCore& app;
};

class ShellService {
 public:
  virtual ~ShellService() = default;
  virtual std::string name() const = 0;
  // Runs in registration order before GTK starts; a service may end the process here.
  virtual void start(ServiceStart&) {}
  // Runs in reverse order once the last window is gone, before the process ends: a service
  // stops and joins its threads here.
  virtual void stop() {}
};

class ApplicationBuilder {
 public:
  ApplicationBuilder& service(std::unique_ptr<ShellService> service);
  template <class T>
  ApplicationBuilder& manage(std::shared_ptr<T> value) {
    states_.manage(std::move(value));
    return *this;
  }
  ApplicationBuilder& setup(std::function<void(AppHandle)> hook);
  ApplicationBuilder& on_window_event(std::function<void(Window&, WindowEvent)> handler);
  ApplicationBuilder& on_page_replaced(std::function<void(Window&)> handler);
  // Runs once the last window is gone and the display has let it go, before the services stop.
  ApplicationBuilder& before_exit(std::function<void()> hook);
  ApplicationBuilder& invoke_handler(std::function<bool(CommandCall)> handler);
  ApplicationBuilder& permission_check(PermissionCheck check);
  ApplicationBuilder& plugin_handler(PluginCallHandler handler);
  // Read whenever a window opens its start page (ApplicationCore::start_address).
  ApplicationBuilder& stored_csp_mode(std::function<Result<std::string>()> reader);

  // Starts the services in order, opens the windows, runs the setup hook and then the event loop
  // until the last window is gone. Does not return.
  [[noreturn]] void run(AppConfig config, int argc, char** argv);

  const std::vector<std::unique_ptr<ShellService>>& services() const { return services_; }

 private:
  std::vector<std::unique_ptr<ShellService>> services_;
  StateManager states_;
  std::function<void(AppHandle)> setup_;
  std::function<void()> before_exit_;
  ShellHooks hooks_;
};

}  // namespace md::shell::gtk
