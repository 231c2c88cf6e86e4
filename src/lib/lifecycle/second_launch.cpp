/*
 * Answers another launch of the application: it brings the main window forward, emits the launch's
 * arguments and folder as a "second-instance" event, and then hands the deep links among the
 * arguments to handle_deep_link. The steps run in that order and none holds up the next, since a
 * missing window or a failed call is only printed.
 */
#include <cstdio>

#include "lib/lifecycle/deep_links.h"
#include "lib/lifecycle/lifecycle.h"
#include "platform/clock.h"
#include "util/text.h"

namespace md {

std::shared_ptr<shell::Window> get_main_window(const shell::AppHandle& app) { return app->get_window("main"); }

void on_second_instance(const shell::AppHandle& app, const std::vector<std::string>& args, const std::string& cwd) {
  std::printf("🔁 Single instance callback triggered\n");
  std::vector<std::string> shown;
  // The log shows the form that deep_link_argument_log_form gives; the event payload further down
  // carries the arguments unchanged.
  for (const auto& a : args) shown.push_back(deep_link_argument_log_form(a));
  std::printf("🔁 Args: %s\n", debug_list(shown).c_str());
  std::printf("🔁 CWD: %s\n", debug_quoted(cwd).c_str());
  if (auto window = get_main_window(app)) {
    std::printf("🔁 Focusing main window\n");
    if (auto r = window->focus(); !r) std::printf("⚠️ Failed to focus window: %s\n", r.error().c_str());
    if (auto r = window->show(); !r) std::printf("⚠️ Failed to show window: %s\n", r.error().c_str());
    if (auto r = window->unminimize(); !r) std::printf("⚠️ Failed to unminimize window: %s\n", r.error().c_str());
  } else {
    std::printf("⚠️ Main window not found\n");
  }
  ordered_json payload;
  payload["args"] = args;
  payload["cwd"] = cwd;
  payload["timestamp"] = platform::unix_time_seconds();
  if (auto r = shell::emit_event(app, "second-instance", payload)) {
    std::printf("🔁 Second-instance event emitted successfully\n");
  } else {
    std::printf("⚠️ Failed to emit second-instance event: %s\n", r.error().c_str());
  }
  // Index 0 is skipped, being the program itself by convention; an empty list makes no pass.
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::printf("🔁 Processing argument: %s\n", deep_link_argument_log_form(args[i]).c_str());
    if (starts_with(args[i], "marrowdesk://")) {
      std::printf("🔗 Deep link detected: %s\n", deep_link_argument_log_form(args[i]).c_str());
      // Flushed first, so these lines are out before the handler starts its work.
      std::fflush(stdout);
      handle_deep_link(app, args[i]);
    }
  }
  std::fflush(stdout);
}

}  // namespace md
