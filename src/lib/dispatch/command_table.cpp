/*
 * Maps command names to the code that runs them: a handler reads its arguments from the context,
 * calls into a feature and turns the outcome into a CommandResult. The group functions fill one
 * map, build_table() joins them, and command_table() builds the map once and hands out a const
 * reference. A bad argument leaves a handler as an ArgumentError exception, while a feature's own
 * failure comes back as a failed result. Handlers capture nothing; lasting state is reached
 * through the context's app_state() and http_state().
 */
#include "lib/dispatch/command_table.h"

#include "file_watcher/file_watcher_manager.h"
#include "generate_spec/generation_model.h"
#include "lib/deployment/deployment_package.h"
#include "lib/generation/generate_project.h"
#include "lib/shell_commands/folder_browsing.h"
#include "lib/shell_servers/shell_servers.h"
#include "lib/shell_commands/settings_file.h"
#include "lib/shell_commands/small_commands.h"
#include "mcp/http_connect.h"
#include "mcp/http_exchange.h"
#include "mcp/http_proxy.h"
#include "mcp/oauth_discovery.h"
#include "mcp/project_env.h"
#include "mcp/server_log.h"
#include "mcp/stdio_messages.h"
#include "shell/settings.h"
#include "lib/workspace/dependency_install.h"
#include "lib/workspace/diagnostics.h"
#include "lib/workspace/editors.h"
#include "lib/workspace/node_download.h"
#include "lib/workspace/node_status.h"
#include "lib/workspace/prerequisites.h"
#include "lib/workspace/project_creation.h"
#include "lib/workspace/project_verification.h"
#include "lib/workspace/system_environment.h"
#include "shell/app_config.h"
#include "widgets/widget_server.h"

namespace md {
namespace {

using Table = std::map<std::string, CommandEntry, std::less<>>;

// Fetched on first use and kept for the rest of the process, so later calls share one value; C++
// lets only one thread initialise it while others wait.
const shell::AppConfig& config() {
  static const shell::AppConfig value = shell::application_context();
  return value;
}

// Registers a command whose function returns its answer, so the entry's last member stays null.
// emplace leaves an existing entry alone: were a name registered twice, the second function would
// be dropped without an error.
void add(Table& table, const char* name, CommandMode mode, std::function<CommandResult(CommandContext&)> run) {
  table.emplace(name, CommandEntry{mode, std::move(run), nullptr});
}

// An asynchronous command that starts without blocking and answers later.
void add_started(Table& table, const char* name, std::function<void(CommandContext&, CommandDone)> start) {
  // The reverse of add(): the returning function is null and the starting one is set, so code that
  // runs an entry has to look at which of the two it holds.
  table.emplace(name, CommandEntry{CommandMode::async, nullptr, std::move(start)});
}

// ---- application shell ----
void add_shell_commands(Table& t) {
  using M = CommandMode;
  add(t, "browse_directory", M::sync, [](CommandContext& c) {
    auto path = c.args.text("path");
    auto listing = browse_directory(path);
    // The failure is wrapped by hand because the return statements of a lambda must deduce one
    // type, and answer() gives a CommandResult.
    if (!listing) return CommandResult(listing.failure());
    return answer(to_json(*listing));
  });
  add(t, "validate_project", M::sync, [](CommandContext& c) {
    auto path = c.args.text("path");
    // Has no failure branch: whatever the validation returns is answered as JSON.
    return answer(to_json(validate_project(path)));
  });
  add(t, "open_in_finder", M::sync, [](CommandContext& c) { return answer(open_in_finder(c.args.text("path"))); });
  add(t, "open_in_terminal", M::sync, [](CommandContext& c) { return answer(open_in_terminal(c.args.text("path"))); });
  add(t, "get_studio_port", M::sync, [](CommandContext& c) {
    // The lambda returns a copy, so no reference to the shared state leaves `with`.
    std::uint16_t port = c.app_state().studio_port.with([](auto& p) { return p; });
    return answer(json(port));
  });
  add(t, "set_csp_mode", M::sync, [](CommandContext& c) {
    auto mode = c.args.text("mode");
    // Setting and getting the mode pass the same identifier from config(), so that both concern
    // the same application; change them together.
    return answer(set_csp_mode(config().identifier, mode));
  });
  add(t, "get_csp_mode", M::sync, [](CommandContext&) { return answer(get_csp_mode(config().identifier)); });
  add(t, "open_external_url", M::sync, [](CommandContext& c) { return answer(open_external_url(c.args.text("url"))); });
  add(t, "get_home_dir", M::sync, [](CommandContext&) { return answer(get_home_dir()); });
  add(t, "get_app_version", M::sync, [](CommandContext&) { return answer(json(config().version)); });
  add(t, "get_oauth_redirect_uri", M::sync, [](CommandContext&) { return answer(json(get_oauth_redirect_uri())); });
  add(t, "is_desktop_app", M::sync, [](CommandContext&) { return answer(json(true)); });
  add(t, "mcp_list_connections", M::sync,
      [](CommandContext& c) { return answer(mcp_list_connections(c.app_state().mcp_connection_info)); });
}

// ---- shell server processes ----
void add_shell_server_commands(Table& t) {
  using M = CommandMode;
  add(t, "start_mcp_server", M::sync, [](CommandContext& c) {
    AppState& state = c.app_state();
    auto project = c.args.text("projectPath");
    return answer(start_mcp_server(state.mcp_process, project));
  });
  add(t, "start_widget_server", M::sync, [](CommandContext& c) {
    AppState& state = c.app_state();
    auto project = c.args.text("projectPath");
    // Required, and limited to 0 to 65535 by the getter: a value such as 70000 throws before any
    // server is started.
    auto port = c.args.port("port");
    return answer(start_widget_server(state.widget_process, project, port));
  });
  add(t, "stop_servers", M::sync, [](CommandContext& c) {
    AppState& state = c.app_state();
    // Takes both process slots, the ones that the two start commands above are given, so one call
    // covers both servers.
    return answer(json(stop_servers(state.mcp_process, state.widget_process)));
  });
}

// ---- MCP over stdio ----
mcp::StdioStores stdio_stores(AppState& state) {
  // The initialisers are positional, so their order must follow that of StdioStores.
  return mcp::StdioStores{state.mcp_connection_info, state.mcp_connections, state.mcp_logs, state.oauth_discoveries,
                          state.mcp_app_handle};
}

void add_mcp_stdio_commands(Table& t) {
  using M = CommandMode;
  add(t, "mcp_connect_stdio", M::sync, [](CommandContext& c) {
    mcp::StdioServerCommand server;
    server.name = c.args.text("name");
    server.command = c.args.text("command");
    // `args` must be present even for a program without arguments, as an empty array; `cwd` and
    // `env` may be absent or null.
    server.args = c.args.texts("args");
    server.cwd = c.args.optional_text("cwd");
    server.env = c.args.optional_text_map("env");
    auto stores = stdio_stores(c.app_state());
    return answer(mcp::connect_stdio_server(stores, server));
  });
  // Asynchronous: a slow reply on one connection never holds up other commands.
  // Started on the caller's thread: the request is written without waiting and the reader
  // thread answers, so a call costs no hand-over to the pool.
  add_started(t, "mcp_send_message", [](CommandContext& c, CommandDone done) {
    // A bad argument throws from these lines before `done` has been passed on, so the caller of
    // this function gets the exception and no answer comes through `done`.
    mcp::StdioMessage message;
    message.connection_id = c.args.text("connectionId");
    message.method = c.args.text("method");
    message.params = c.args.optional_json("params");
    message.id = c.args.optional_json("id");
    mcp::start_stdio_message(c.app_state().mcp_connections, std::move(message), shell::settings().stdio_reply_timeout,
                             [done = std::move(done)](Result<std::string> reply) {
                               if (!reply) return done(CommandResult(reply.failure()));
                               // The reply counts as finished JSON text and passes through
                               // unchanged. Through answer() it would be quoted once more: {"a":1}
                               // would become the string "{\"a\":1}".
                               done(CommandResult(JsonText{std::move(*reply)}));
                             });
  });
  add(t, "mcp_disconnect", M::sync, [](CommandContext& c) {
    auto id = c.args.text("connectionId");
    AppState& state = c.app_state();
    // The grace period is taken from the settings at each call, and null is answered once the call
    // returns.
    mcp::disconnect_stdio(state.mcp_connection_info, state.mcp_connections, id,
                          shell::settings().stdio_disconnect_grace);
    return answer_null();
  });
}

// ---- project environment ----
void add_project_env_commands(Table& t) {
  using M = CommandMode;
  add(t, "load_project_env", M::sync,
      [](CommandContext& c) { return answer(mcp::load_project_env(c.args.text("projectPath"))); });
  add(t, "scrape_env_vars", M::sync,
      [](CommandContext& c) { return answer(mcp::scrape_env_vars(c.args.text("projectPath"))); });
}

// ---- server log and OAuth discovery ----
void add_server_log_commands(Table& t) {
  using M = CommandMode;
  add(t, "mcp_get_logs", M::sync, [](CommandContext& c) {
    auto since = c.args.optional_index("sinceIndex");
    // Without `sinceIndex` the log is asked for from index 0. The text is JSON already, so it is
    // wrapped directly and does not go through answer(), which would quote it.
    return CommandResult(JsonText{mcp::get_logs_text(c.app_state().mcp_logs, since.value_or(0))});
  });
  add(t, "mcp_clear_logs", M::sync, [](CommandContext& c) {
    mcp::clear_logs(c.app_state().mcp_logs);
    return answer_null();
  });
  add(t, "get_oauth_discovery", M::sync, [](CommandContext& c) {
    auto path = c.args.text("projectPath");
    return answer(mcp::get_oauth_discovery(c.app_state().oauth_discoveries, path));
  });
  add(t, "get_all_oauth_discoveries", M::sync,
      [](CommandContext& c) { return answer(mcp::get_all_oauth_discoveries(c.app_state().oauth_discoveries)); });
}

// ---- MCP over HTTP and the HTTP proxy ----
// Each on a thread of its own: they wait on a server, and one that stays silent must not hold
// a worker of the pool that every other asynchronous command needs.
void add_mcp_http_commands(Table& t) {
  using M = CommandMode;
  add(t, "http_proxy", M::async_long, [](CommandContext& c) {
    auto url = c.args.text("url");
    auto method = c.args.text("method");
    // Headers and body stay optional here, so the proxy can tell an absent value from an empty
    // one; mcp_connect_http below turns absent headers into an empty map instead.
    auto headers = c.args.optional_text_map("headers");
    auto body = c.args.optional_text("body");
    auto response = mcp::http_proxy(url, method, headers, body);
    if (!response) return CommandResult(response.failure());
    return answer(to_json(*response));
  });
  add(t, "mcp_connect_http", M::async_long, [](CommandContext& c) {
    auto url = c.args.text("url");
    auto headers = c.args.optional_text_map("headers").value_or(mcp::HeaderMap{});
    return answer(mcp::connect_http_server(url, headers, c.http_state()));
  });
  add(t, "mcp_http_send", M::async_long, [](CommandContext& c) {
    auto connection_id = c.args.text("connectionId");
    auto method = c.args.text("method");
    auto params = c.args.optional_json("params");
    auto id = c.args.optional_json("id");
    auto reply = mcp::send_http_message(c.http_state(), connection_id, method, params, id);
    if (!reply) return CommandResult(reply.failure());
    // Finished JSON text again, passed on without another round of quoting, as in
    // mcp_send_message.
    return CommandResult(JsonText{std::move(*reply)});
  });
  add(t, "mcp_http_disconnect", M::async_long, [](CommandContext& c) {
    auto connection_id = c.args.text("connectionId");
    mcp::disconnect_http(c.http_state(), connection_id);
    return answer_null();
  });
}

// ---- toolchain reports ----
void add_toolchain_commands(Table& t) {
  using M = CommandMode;
  add(t, "check_nodejs_installed", M::sync, [](CommandContext&) { return answer(to_json(node_status())); });
  add(t, "get_nodejs_setup_status", M::sync, [](CommandContext&) { return answer(nodejs_setup_status()); });
  // Derived from the same report as check_nodejs_installed, but negated: `installed` true answers
  // false.
  add(t, "needs_nodejs_download", M::sync, [](CommandContext&) { return answer(json(!node_status().installed)); });
  add(t, "check_project_prerequisites", M::sync, [](CommandContext& c) {
    auto path = c.args.text("path");
    return answer(to_json(check_project_prerequisites(path)));
  });
  add(t, "run_diagnostics", M::sync, [](CommandContext&) { return answer(to_json(run_diagnostics())); });
  add(t, "check_system_environment", M::sync, [](CommandContext&) { return answer(check_system_environment()); });
  add(t, "detect_installed_ides", M::sync, [](CommandContext&) { return answer(detect_installed_ides()); });
  add(t, "open_in_ide", M::sync, [](CommandContext& c) {
    // Reading into locals fixes the order, so with two bad arguments `ide` is the one reported.
    // Written as arguments of one call, the order of the reads would be unspecified.
    auto ide = c.args.text("ide");
    auto project = c.args.text("projectPath");
    return answer(open_in_ide(ide, project));
  });
}

// ---- projects: creation, installation, Node.js download ----
void add_project_commands(Table& t) {
  using M = CommandMode;
  // Runs as async_long, the mode the HTTP commands use to stay off the shared pool, since a long
  // download would hold a worker there.
  add(t, "download_nodejs", M::async_long, [](CommandContext& c) { return answer(download_nodejs(c.app)); });
  add(t, "install_project_dependencies", M::async_long, [](CommandContext& c) {
    auto path = c.args.text("path");
    return answer(install_project_dependencies(c.app, path));
  });
  add(t, "create_zandor_project", M::async_long, [](CommandContext& c) {
    // The first three keys are required, and a missing one throws before the creation starts;
    // `author` and `description` may be absent or null.
    ProjectCreationRequest request;
    request.project_name = c.args.text("projectName");
    request.template_name = c.args.text("template");
    request.directory = c.args.text("directory");
    request.author = c.args.optional_text("author");
    request.description = c.args.optional_text("description");
    return answer(create_zandor_project(c.app, request));
  });
  add(t, "install_project_dependencies_streaming", M::async_long, [](CommandContext& c) {
    auto project = c.args.text("projectPath");
    return answer(install_project_dependencies_streaming(c.app, project));
  });
  // Plain async, unlike the other project commands in this group, so it takes a worker of the
  // shared pool while it runs.
  add(t, "verify_zandor_project", M::async, [](CommandContext& c) {
    auto project = c.args.text("projectPath");
    auto verified = verify_zandor_project(c.app, project);
    if (!verified) return CommandResult(verified.failure());
    // Only success or failure is answered: whatever the verification returns on success is
    // replaced by true.
    return answer(json(true));
  });
}

// ---- widget development servers ----
void add_widget_commands(Table& t) {
  using M = CommandMode;
  add(t, "widgets_start_server", M::sync, [](CommandContext& c) {
    auto project_path = c.args.text("projectPath");
    auto widgets_path = c.args.text("widgetsPath");
    // Although only a preference, the port has to be present: a missing key or null throws, while
    // 0 is accepted.
    auto preferred_port = c.args.port("preferredPort");
    auto started =
        widgets::start_widget_dev_server(c.app_state().widget_servers, project_path, widgets_path, preferred_port);
    if (!started) return CommandResult(started.failure());
    return answer(widgets::to_json(*started));
  });
  add(t, "widgets_stop_server", M::sync, [](CommandContext& c) {
    auto project_path = c.args.text("projectPath");
    widgets::stop_widget_dev_server(c.app_state().widget_servers, project_path);
    return answer_null();
  });
  add(t, "widgets_stop_all", M::sync, [](CommandContext& c) {
    widgets::stop_all_widget_servers(c.app_state().widget_servers);
    return answer_null();
  });
  add(t, "widgets_list_servers", M::sync, [](CommandContext& c) {
    // Starts as an explicit array, because a default-constructed value is JSON null: with no
    // servers the answer would otherwise be null and not [].
    ordered_json list = ordered_json::array();
    for (const auto& info : widgets::list_widget_servers(c.app_state().widget_servers)) {
      list.push_back(widgets::to_json(info));
    }
    return answer(list);
  });
}

// ---- source watching ----
void add_file_watcher_commands(Table& t) {
  using M = CommandMode;
  add(t, "start_file_watcher", M::sync, [](CommandContext& c) {
    auto path = c.args.text("projectPath");
    return answer(file_watcher::start_file_watcher(c.app_state().file_watcher, path));
  });
  add(t, "stop_file_watcher", M::sync, [](CommandContext& c) {
    auto path = c.args.text("projectPath");
    // The outcome is not reported: the caller gets null once the call returns and can ask
    // is_watching_project for the state.
    file_watcher::stop_file_watcher(c.app_state().file_watcher, path);
    return answer_null();
  });
  add(t, "stop_all_file_watchers", M::sync, [](CommandContext& c) {
    file_watcher::stop_all_watchers(c.app_state().file_watcher);
    return answer_null();
  });
  add(t, "is_watching_project", M::sync, [](CommandContext& c) {
    auto path = c.args.text("projectPath");
    return answer(json(file_watcher::is_watching_project(c.app_state().file_watcher, path)));
  });
  add(t, "get_watched_projects", M::sync, [](CommandContext& c) {
    return answer(json(file_watcher::get_watched_projects(c.app_state().file_watcher)));
  });
}

// ---- deployment archive ----
void add_deployment_commands(Table& t) {
  add(t, "prepare_deployment_package", CommandMode::sync, [](CommandContext& c) {
    auto path = c.args.text("projectPath");
    return answer(prepare_deployment_package(path));
  });
  add(t, "remove_deployment_package", CommandMode::sync, [](CommandContext& c) {
    // Expects the path of the package itself, where prepare_deployment_package takes that of the
    // project.
    auto path = c.args.text("packagePath");
    return answer(remove_deployment_package(path));
  });
}

// ---- code generation ----
void add_generation_commands(Table& t) {
  add(t, "generate_from_spec", CommandMode::async_long, [](CommandContext& c) {
    // object() throws when `config` is missing, not an object or nested too deeply. The local
    // variable hides the config() function inside this lambda.
    auto config = generate_spec::read_generation_config(c.args.object("config"));
    // A configuration that cannot be read is reported as a bad argument under its key, like a
    // wrong type, and not as a failure of the generation.
    if (!config) throw ArgumentError{"config", config.error()};
    return answer(generate_project_from_spec(c.app, *config));
  });
}

// The order of these calls would matter only for a name used twice, where the earlier group wins.
// A new group has to be called here, or its commands stay out of the table.
Table build_table() {
  Table t;
  add_shell_commands(t);
  add_shell_server_commands(t);
  add_mcp_stdio_commands(t);
  add_project_env_commands(t);
  add_server_log_commands(t);
  add_mcp_http_commands(t);
  add_toolchain_commands(t);
  add_project_commands(t);
  add_widget_commands(t);
  add_file_watcher_commands(t);
  add_deployment_commands(t);
  add_generation_commands(t);
  return t;
}

}  // namespace

// Built on the first call, while other threads wait, and const from then on, so lookups need no
// lock and references to entries stay valid while the table lives. std::less<> allows a lookup by
// string_view without building a string.
const std::map<std::string, CommandEntry, std::less<>>& command_table() {
  static const Table table = build_table();
  return table;
}

}  // namespace md
