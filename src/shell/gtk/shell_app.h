#pragma once
// The application on GTK and WebKitGTK: windows, and events delivered to their pages on the GTK
// thread. The channel's routing and the backend listeners are the shell core's.
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "shell/app_config.h"
#include "shell/application_core.h"
#include "shell/gtk/asset_source.h"
#include "shell/state_manager.h"

namespace md::shell::gtk {

class AppWindow;

class ShellApp : public ApplicationCore {
 public:
  ShellApp(AppConfig config, ShellHooks hooks, StateManager& states);

  Result<void> emit(const std::string& event, const std::string& payload_json) override;
  std::shared_ptr<Window> get_window(const std::string& label) override;

  void set_asset_source(AssetSource source) { assets_ = std::move(source); }
  void set_automation(bool on) { automation_ = on; }

  // Main thread, after gtk_init.
  void create_windows();
  void on_page_message(AppWindow& window, std::string_view text);
  void window_gone(const std::string& label);
  const AssetSource& assets() const { return assets_; }
  // The answer held for the page of `view` at `path`, let go once taken.
  std::optional<std::string> take_held_answer(WebKitWebView* view, std::string_view path);
  const AppConfig& config() const { return config_; }

 private:
  void deliver_on_main_thread(const std::string& event, const std::string& payload_json);

  AppConfig config_;
  AssetSource assets_;
  bool automation_ = false;
  WebKitWebContext* context_ = nullptr;
  std::mutex mutex_;  // guards the windows
  std::map<std::string, std::shared_ptr<AppWindow>> windows_;
};

}  // namespace md::shell::gtk
