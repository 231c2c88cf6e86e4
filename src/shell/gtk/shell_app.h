#pragma once
// The application on GTK and WebKitGTK: windows, events to pages and backend listeners, and the
// command channel of each window's page.
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/app_config.h"
#include "shell/app_handle.h"
#include "shell/command_call.h"
#include "shell/gtk/asset_source.h"
#include "shell/gtk/plugin_operations.h"
#include "shell/state_manager.h"

namespace md::shell::gtk {

class AppWindow;

enum class WindowEvent { close_requested, destroyed };

// Runs a permitted `plugin:<service>|<operation>` call of a page; answers through the reply.
using PluginCallHandler = std::function<void(PluginCall call, std::shared_ptr<Reply> reply)>;

struct ShellHooks {
  std::function<bool(CommandCall)> invoke_handler;
  std::function<void(Window&, WindowEvent)> window_event_handler;
  PermissionCheck permission_check;  // every plugin call passes it first
  PluginCallHandler plugin_handler;
};

class ShellApp : public Application, public std::enable_shared_from_this<ShellApp> {
 public:
  ShellApp(AppConfig config, ShellHooks hooks, StateManager& states);

  Result<void> emit(const std::string& event, const std::string& payload_json) override;
  std::shared_ptr<Window> get_window(const std::string& label) override;
  void listen(const std::string& event, std::function<void(const std::string&)> handler) override;
  std::optional<std::vector<std::string>> launch_deep_links() override;

  void set_launch_deep_links(std::vector<std::string> urls);
  void set_asset_source(AssetSource source) { assets_ = std::move(source); }
  void set_automation(bool on) { automation_ = on; }

  // Main thread, after gtk_init.
  void create_windows();
  void on_window_event(AppWindow& window, WindowEvent event);
  void on_page_message(AppWindow& window, const std::string& text);
  void window_gone(const std::string& label);
  const AssetSource& assets() const { return assets_; }
  const AppConfig& config() const { return config_; }

 private:
  void deliver_on_main_thread(const std::string& event, const std::string& payload_json);
  // The event service: page listeners and emits from the page.
  bool handle_event_operation(AppWindow& window, const PluginCall& call, Reply& reply);

  AppConfig config_;
  ShellHooks hooks_;
  StateManager& states_;
  AssetSource assets_;
  bool automation_ = false;
  WebKitWebContext* context_ = nullptr;
  std::mutex mutex_;  // guards the maps below
  std::map<std::string, std::shared_ptr<AppWindow>> windows_;
  std::multimap<std::string, std::function<void(const std::string&)>> listeners_;
  std::optional<std::vector<std::string>> launch_urls_;
};

}  // namespace md::shell::gtk
