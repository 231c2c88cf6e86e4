#include "lib/run.h"

#include <cstdio>
#include <cstdlib>

#include "lib/app_state.h"
#include "lib/dispatch/dispatcher.h"
#include "lib/lifecycle/lifecycle.h"
#include "platform/process.h"
#include "platform/thread_stack.h"
#include "shell/gtk/app_builder.h"
#include "shell/gtk/interface_settings_operation.h"
#include "shell/gtk/plugin_operations.h"
#include "shell/gtk/services.h"
#include "shell/permissions/plugin_call_check.h"

namespace md {

namespace gtk = shell::gtk;

void configure_builder(gtk::ApplicationBuilder& builder) {
  builder.service(gtk::single_instance_service(
      [](shell::AppHandle app, std::vector<std::string> args, std::string cwd) { on_second_instance(app, args, cwd); }));
  builder.service(gtk::shell_command_service());
  builder.service(gtk::file_system_service());
  builder.service(gtk::dialog_service());
  builder.service(gtk::process_service());
  builder.service(gtk::url_opener_service());
  builder.service(gtk::deep_link_service());
  builder.service(gtk::updater_service());

  auto state = std::make_shared<AppState>();
  builder.manage(state);
  builder.manage(std::make_shared<HttpMcpConnectionState>());

  builder.setup([state](shell::AppHandle app) { setup_app(app, *state); });
  builder.on_window_event([state](shell::Window&, gtk::WindowEvent event) {
    on_window_event(event == gtk::WindowEvent::close_requested ? WindowEventKind::close_requested
                                                                : WindowEventKind::destroyed,
                    *state);
  });
  builder.invoke_handler([](shell::CommandCall call) { return dispatch_command(std::move(call)); });

  builder.permission_check([](const gtk::PluginCall& call) {
    return shell::permissions::check_plugin_call(call.window_label, call.page_url, call.key, call.args);
  });
  auto operations = std::make_shared<gtk::PluginOperations>();
  gtk::add_opener_operations(*operations);
  gtk::add_file_operations(*operations);
  gtk::add_credential_operations(*operations, shell::application_context().identifier);
  gtk::add_interface_settings_operation(*operations);
  builder.plugin_handler([operations](gtk::PluginCall call, std::shared_ptr<shell::Reply> reply) {
    operations->call(std::move(call), std::move(reply));
  });
}

void run(int argc, char** argv) {
  platform::ignore_broken_pipe_signal();
  gtk::ApplicationBuilder builder;
  configure_builder(builder);

  shell::AppConfig config;
  auto built = platform::run_on_thread_with_stack(8 * 1024 * 1024, [&] { config = shell::application_context(); });
  if (!built) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", built.error().c_str());
    std::abort();
  }
  builder.run(std::move(config), argc, argv);
}

}  // namespace md
