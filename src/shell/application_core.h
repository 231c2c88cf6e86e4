#pragma once
// The backend-neutral half of the application that a web-view backend builds on: the page
// channel's routing (commands, permitted shell operations, the event operations), the backend
// listeners and the launch deep links. A backend adds windows, event delivery to its pages and
// the thread that runs page scripts.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app_handle.h"
#include "shell/command_call.h"
#include "shell/listeners.h"
#include "shell/plugin_operations.h"
#include "shell/state_manager.h"
#include "util/result.h"

namespace md::shell {

enum class WindowEvent { close_requested, destroyed };

// Runs a permitted `plugin:<service>|<operation>` call of a page; answers through the reply.
using PluginCallHandler = std::function<void(PluginCall call, std::shared_ptr<Reply> reply)>;

struct ShellHooks {
  std::function<bool(CommandCall)> invoke_handler;
  std::function<void(Window&, WindowEvent)> window_event_handler;
  // A window's top frame committed a new page of the application (a reload included).
  std::function<void(Window&)> page_replaced_handler;
  PermissionCheck permission_check;  // every plugin call passes it first
  PluginCallHandler plugin_handler;
  // Reads the stored content-security mode; without it the windows open as configured.
  std::function<Result<std::string>()> stored_csp_mode;
};

// The page a message came from.
struct PageSender {
  std::string window_label;
  std::string page_url;
  PageListeners& listeners;  // the page's own, on the thread that reads its messages
  // Settles the page's call `id` (ok: `text` is JSON; otherwise the error text). Called from
  // any thread, at most once per call.
  std::function<void(const std::string& id, bool ok, const std::string& text)> settle;
};

class ApplicationCore : public Application, public std::enable_shared_from_this<ApplicationCore> {
 public:
  ApplicationCore(ShellHooks hooks, StateManager& states) : hooks_(std::move(hooks)), states_(states) {}

  void listen(const std::string& event, std::function<void(const std::string&)> handler) override;
  std::optional<std::vector<std::string>> launch_deep_links() override;
  void set_launch_deep_links(std::vector<std::string> urls);

  // Reads one message of a page and routes it: shell operations through the permission check
  // to the event operations or the plugin handler, anything else to the command handler. Every
  // call with a readable id is settled.
  void receive_page_message(PageSender sender, std::string_view text);
  void on_window_event(Window& window, WindowEvent event);
  void on_page_replaced(Window& window);

  // The address a window opens at, and comes back to, and the address a load of one of the
  // application's pages should have; the stored mode is read afresh each time (start_address.h).
  std::string start_address(std::string_view origin, std::string_view start_page) const;
  std::string page_address(std::string_view address) const;

 protected:
  const BackendListeners& backend_listeners() const { return listeners_; }

 private:
  Result<std::string> stored_csp_mode() const;
  void route_plugin_call(PageSender& sender, CommandCall call);
  // plugin:event|listen, |unlisten, |emit and |emit_to; false for any other operation.
  bool run_event_operation(PageListeners& page, const PluginCall& call, Reply& reply);

  ShellHooks hooks_;
  StateManager& states_;
  BackendListeners listeners_;
  std::mutex launch_mutex_;
  std::optional<std::vector<std::string>> launch_urls_;
};

}  // namespace md::shell
