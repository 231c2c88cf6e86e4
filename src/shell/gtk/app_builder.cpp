/*
 * Collects services, managed state and hooks, then runs the whole life of the process in one call.
 * The chained setters just store what they get, so setting the same hook twice keeps the later
 * one, while services add up. Startup goes from the services through GTK and the windows to the
 * setup hook and the event loop; shutdown runs after the loop returns and ends in std::exit.
 */
#include "shell/gtk/app_builder.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/folders.h"
#include "shell/gtk/main_thread.h"
#include "shell/gtk/shell_app.h"
#include "shell/gtk/web_view_painting.h"

namespace md::shell::gtk {

ApplicationBuilder& ApplicationBuilder::service(std::unique_ptr<ShellService> service) {
  services_.push_back(std::move(service));
  return *this;
}

ApplicationBuilder& ApplicationBuilder::setup(std::function<void(AppHandle)> hook) {
  setup_ = std::move(hook);
  return *this;
}

ApplicationBuilder& ApplicationBuilder::on_window_event(std::function<void(Window&, WindowEvent)> handler) {
  hooks_.window_event_handler = std::move(handler);
  return *this;
}

ApplicationBuilder& ApplicationBuilder::on_page_replaced(std::function<void(Window&)> handler) {
  hooks_.page_replaced_handler = std::move(handler);
  return *this;
}

ApplicationBuilder& ApplicationBuilder::before_exit(std::function<void()> hook) {
  before_exit_ = std::move(hook);
  return *this;
}

ApplicationBuilder& ApplicationBuilder::invoke_handler(std::function<bool(CommandCall)> handler) {
  hooks_.invoke_handler = std::move(handler);
  return *this;
}

ApplicationBuilder& ApplicationBuilder::permission_check(PermissionCheck check) {
  hooks_.permission_check = std::move(check);
  return *this;
}

ApplicationBuilder& ApplicationBuilder::plugin_handler(PluginCallHandler handler) {
  hooks_.plugin_handler = std::move(handler);
  return *this;
}

ApplicationBuilder& ApplicationBuilder::stored_csp_mode(std::function<Result<std::string>()> reader) {
  hooks_.stored_csp_mode = std::move(reader);
  return *this;
}

void ApplicationBuilder::run(AppConfig config, int argc, char** argv) {
  choose_web_view_painting();
  std::vector<std::string> args(argv, argv + argc);
  std::error_code ec;
  // With an error code, an unreadable working directory gives an empty path instead of an
  // exception.
  std::string cwd = platform::path_text(std::filesystem::current_path(ec));
  auto app = std::make_shared<ShellApp>(config, hooks_, states_);
  for (const std::string& a : args) {
    if (a == "--automation") app->set_automation(true);
  }

  // It refers to locals of `run`, which stay alive to the end because std::exit does not unwind
  // the stack.
  ServiceStart start{config, args, cwd, *app};
  for (auto& service : services_) service->start(start);

  remember_main_thread();
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "error while running the application: no display could be opened\n");
    std::exit(1);
  }
  app->create_windows();
  if (setup_) setup_(app);
  gtk_main();
  // No loop is left to send what GDK has buffered.
  if (GdkDisplay* display = gdk_display_get_default()) gdk_display_flush(display);  // the window is gone now
  if (before_exit_) before_exit_();
  // Registered as A, B, C, the services stop as C, B, A, so one can still use those started before
  // it.
  for (auto it = services_.rbegin(); it != services_.rend(); ++it) (*it)->stop();
  std::fflush(stdout);
  std::exit(0);
}

}  // namespace md::shell::gtk
