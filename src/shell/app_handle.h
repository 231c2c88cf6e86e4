#pragma once
// The application as the backend sees it: windows, events, backend listeners, launch deep links.
// The desktop shell implements it; tests use a recording one.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "util/json.h"
#include "util/result.h"

namespace md::shell {

class Window {
 public:
  virtual ~Window() = default;
  virtual std::string label() const = 0;
  virtual Result<void> focus() = 0;
  virtual Result<void> show() = 0;
  virtual Result<void> unminimize() = 0;
  // Runs a script in the window's page (queued until the application's page has loaded).
  // Success means the web view took the script; its own outcome is not reported.
  virtual Result<void> eval_script(const std::string& script) = 0;
  // Emits an event through the window's handle; it reaches every listener of the application.
  virtual Result<void> emit(const std::string& event, const std::string& payload_json) = 0;
};

class Application {
 public:
  virtual ~Application() = default;
  // Emits an event to every listener: the pages of all windows and the backend's listeners.
  // Never blocks: the event is queued for the main thread.
  virtual Result<void> emit(const std::string& event, const std::string& payload_json) = 0;
  virtual std::shared_ptr<Window> get_window(const std::string& label) = 0;
  // A backend listener; it is called with the payload's JSON text.
  virtual void listen(const std::string& event, std::function<void(const std::string& payload_json)> handler) = 0;
  // The deep-link URLs the application was launched with; nullopt when there are none.
  virtual std::optional<std::vector<std::string>> launch_deep_links() = 0;
};

// The copyable application handle that stores keep.
using AppHandle = std::shared_ptr<Application>;

inline Result<void> emit_event(const AppHandle& app, const std::string& event, const json& payload) {
  return app->emit(event, to_json_text(payload));
}
inline Result<void> emit_event(const AppHandle& app, const std::string& event, const ordered_json& payload) {
  return app->emit(event, to_json_text(payload));
}

}  // namespace md::shell
