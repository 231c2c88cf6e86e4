/*
 * Wires the application together and starts it: configure_builder puts services, shared state,
 * hooks and plugin operations on the builder, and run then gives the builder its configuration and
 * command line. The hooks capture the same shared state objects that the builder manages, so
 * window events, page changes and a restart act on the same servers and connections. Cleanup has
 * two halves: on_window_event begins it and finish_cleanup waits for what is still ending.
 */
#include "lib/run.h"

#include <cstdio>
#include <cstdlib>

#include "lib/app_state.h"
#include "lib/dispatch/dispatcher.h"
#include "lib/lifecycle/lifecycle.h"
#include "lib/shell_commands/settings_file.h"
#include "mcp/http_get_stream.h"
#include "platform/process.h"
#include "platform/program_update.h"
#include "platform/thread_stack.h"
#include "shell/gtk/app_builder.h"
#include "shell/gtk/services.h"
#include "shell/interface_settings.h"
#include "shell/permissions/plugin_call_check.h"
#include "shell/settings.h"
#include "shell/shell_operations.h"
#include "shell/updater/updater_operations.h"
#include "shell/window_theme.h"

namespace md {

namespace gtk = shell::gtk;

// The updater over the HTTP client; release builds fetch over https only.
std::shared_ptr<shell::updater::Updater> make_updater(const shell::AppConfig& config, const RunOptions& options) {
  mcp::HttpClientOptions http;
  http.connect_timeout = shell::settings().updater_connect_timeout;
  http.https_only = !options.updater_from_environment;
  // Release files often live on another host; the request carries no header of the caller's.
  http.cross_origin_redirect = mcp::CrossOriginRedirect::follow_bare;
  // Two time limits apply: the connect timeout in the client options, and a separate stall timeout
  // for the streamed download.
  return std::make_shared<shell::updater::Updater>(
      shell::updater::updater_settings(config.updater, options.updater_from_environment),
      mcp::streamed_http_get(http, shell::settings().updater_stall_timeout), config.version);
}

void configure_builder(gtk::ApplicationBuilder& builder, const RunOptions& options) {
  auto state = std::make_shared<AppState>();
  auto restart = std::make_shared<shell::ProcessRestart>();
  // A restart does what a closing window does and then waits, because on_window_event returns
  // before the stdio servers' grace periods are over.
  restart->set_cleanup([state] {
    on_window_event(WindowEventKind::close_requested, *state);
    finish_cleanup();
  });
  // The single-instance service, the process service and the restart operation below share this
  // one restart object, and with it the cleanup set above.
  builder.service(gtk::single_instance_service(
      [](shell::AppHandle app, std::vector<std::string> args, std::string cwd) { on_second_instance(app, args, cwd); },
      restart));
  builder.service(gtk::shell_command_service());
  builder.service(gtk::file_system_service());
  builder.service(gtk::dialog_service());
  builder.service(gtk::process_service(restart));
  builder.service(gtk::url_opener_service());
  builder.service(gtk::deep_link_service());
  builder.service(gtk::updater_service());

  builder.manage(state);
  auto http_state = std::make_shared<HttpMcpConnectionState>();
  builder.manage(http_state);

  builder.setup([state](shell::AppHandle app) { setup_app(app, *state); });
  // Whatever is not close_requested is passed on as destroyed, so each event reported here runs
  // the cleanup. After a close, the destroy event runs it again and finds the shell servers' slots
  // already emptied.
  builder.on_window_event([state](shell::Window&, shell::WindowEvent event) {
    on_window_event(event == shell::WindowEvent::close_requested ? WindowEventKind::close_requested
                                                                : WindowEventKind::destroyed,
                    *state);
  });
  builder.on_page_replaced([state, http_state](shell::Window&) { on_page_replaced(*state, *http_state); });
  // The waiting half of the cleanup; without it the process could exit while servers are still in
  // their grace period.
  builder.before_exit([] { finish_cleanup(); });
  builder.invoke_handler([](shell::CommandCall call) { return dispatch_command(std::move(call)); });

  builder.permission_check([](const shell::PluginCall& call) {
    return shell::permissions::check_plugin_call(call.window_label, call.page_url, call.key, call.args);
  });
  // One table collects the operations of the calls below; the plugin handler shares its ownership,
  // so it outlives this function.
  auto operations = std::make_shared<shell::PluginOperations>();
  shell::add_opener_operations(*operations);
  shell::add_file_operations(*operations);
  shell::AppConfig config = shell::application_context();
  shell::add_credential_operations(*operations, config.identifier);
  // The identifier is copied into the callback, since config is a local that ends with this
  // function.
  builder.stored_csp_mode([identifier = config.identifier] { return get_csp_mode(identifier); });
  // When the program's path cannot be found, the updater operations get an empty path.
  auto program = platform::current_program_path();
  shell::updater::add_updater_operations(*operations, make_updater(config, options),
                                         program ? *program : std::filesystem::path());
  shell::updater::add_restart_operation(*operations, restart);
  shell::add_interface_settings_operation(*operations);
  shell::add_set_theme_operation(*operations, shell::window_theme_path(config.identifier));
  builder.plugin_handler([operations](shell::PluginCall call, std::shared_ptr<shell::Reply> reply) {
    operations->call(std::move(call), std::move(reply));
  });
}

void run(int argc, char** argv, const RunOptions& options) {
  platform::ignore_broken_pipe_signal();
  gtk::ApplicationBuilder builder;
  configure_builder(builder, options);

  // Filled by the thread below through a reference and read right after it, so the call must not
  // return before the thread's work is done. The stack is 8 * 1024 * 1024 = 8388608 bytes.
  shell::AppConfig config;
  auto built = platform::run_on_thread_with_stack(8 * 1024 * 1024, [&] { config = shell::application_context(); });
  // Without that thread there is no configuration to run with, so the process ends here.
  if (!built) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", built.error().c_str());
    std::abort();
  }
  builder.run(std::move(config), argc, argv);
}

}  // namespace md
