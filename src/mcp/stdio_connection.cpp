#include "mcp/stdio_connection.h"

#include <mutex>

#include "mcp/log_lines.h"
#include "mcp/server_log.h"
#include "mcp/server_log_reader.h"
#include "mcp/stdio_program.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/node_locations.h"
#include "platform/process_exit.h"
#include "platform/random.h"
#include "shell/settings.h"
#include "util/text.h"

namespace md::mcp {
namespace {

// How long the exit waits for the error stream to end (a child of the server may hold it open).
constexpr std::chrono::milliseconds kErrorTailWait{500};
// How long the announcement of an exit waits for the calls that the exit fails to be answered.
constexpr std::chrono::milliseconds kOutputAnsweredWait{1000};

// The command line as log lines show it: its first bytes.
std::string command_line(const std::string& command, const std::vector<std::string>& args) {
  return quoted_excerpt_joined(command, args, " ");
}

// A line of the server's output refused for its length, in the server log the page shows: when
// and which, since the calls it fails may be others than the one it answers.
StdioExchange::RefusedLineNote refused_line_note(const StdioStores& stores, const StdioServerCommand& server,
                                                 const std::string& id, std::size_t max_line) {
  return [logs = stores.logs, project = server.cwd, id, name = server.name, max_line](const std::string& excerpt) {
    McpLogEntry entry{platform::iso8601_utc_ms(platform::unix_time_ms()), "error",
                      "Refused a line of the server's output longer than " + std::to_string(max_line) +
                          " bytes (the setting STDIO_MAX_LINE_BYTES): " + excerpt,
                      project, id, name};
    append_log_entry(logs, std::move(entry));
  };
}

}  // namespace

std::string server_ended_text(const Result<platform::ExitStatus>& status, const std::vector<std::string>& last_lines) {
  std::string text = kServerEndedText + (status ? platform::exit_status_text(*status) : "an unknown status");
  if (last_lines.empty()) return text + ". It wrote nothing to its error output.";
  return text + ". Last lines of its error output:\n" + join(last_lines, "\n");
}

StdioMcpConnection::StdioMcpConnection(platform::Child child, std::shared_ptr<StdioExchange> channel,
                                       std::unique_ptr<ServerLogReaderThread> error_reader,
                                       std::shared_ptr<ServerErrorTail> error_tail, std::string connection_id,
                                       std::optional<shell::AppHandle> app)
    : pid(static_cast<std::uint32_t>(child.pid())),
      exchange(std::move(channel)),
      process_(std::move(child)),
      error_reader_(std::move(error_reader)),
      error_tail_(std::move(error_tail)) {
  exit_watch_ = std::thread([this, id = std::move(connection_id), app = std::move(app)] {
    auto status = process_.wait();
    (void)error_tail_->wait_finished(kErrorTailWait);  // its last lines may still be in the pipe
    std::string text = server_ended_text(status, error_tail_->lines());
    exchange->server_exited(text);
    if (!app) return;
    // The calls it failed are answered before the page hears of the end, so that they fail with
    // its text rather than with the disconnect that the page then starts.
    (void)exchange->wait_output_answered(kOutputAnsweredWait);
    if (exchange->closed()) return;  // a disconnect ended it: nothing to announce
    log_out("[MCP] STDIO server of connection " + id + " ended by itself");
    if (auto sent = shell::emit_event(*app, kServerEndedEvent, ordered_json{{"connectionId", id}, {"message", text}}); !sent) {
      log_err("[MCP] Failed to emit the server-ended event: " + sent.error());
    }
  });
}

StdioMcpConnection::~StdioMcpConnection() {
  if (ended_) return;
  note_server_tree();
  exchange->close("Connection closed");
  end(std::chrono::milliseconds(0));
}

void StdioMcpConnection::note_server_tree() { process_.note_descendants(); }

void StdioMcpConnection::end(std::chrono::milliseconds grace) {
  ended_ = true;
  (void)process_.wait_for(grace);
  (void)process_.kill_tree();  // also when the server has exited: its children may not have
  (void)process_.wait();
  exit_watch_.join();
  exchange->stop();
  error_reader_->stop();
}

Result<std::string> connect_stdio_server(StdioStores& stores, const StdioServerCommand& server) {
  log_out("[MCP] Connecting via STDIO: " + command_line(server.command, server.args) + " " +
          debug_optional(server.cwd));
  EnvMap env = server.env.value_or(EnvMap{});
  if (server.cwd) {
    for (auto& [name, value] : read_project_env(*server.cwd)) env.emplace(name, value);  // the caller's win
  }
  return spawn_stdio_server(stores, server, env);
}

Result<std::string> spawn_stdio_server(StdioStores& stores, const StdioServerCommand& server, const EnvMap& env) {
  static std::once_flag sigpipe_once;
  std::call_once(sigpipe_once, platform::ignore_broken_pipe_signal);  // a dead server is an error, not a crash

  const std::string id = platform::uuid_v4();
  const platform::PathForm form = platform::native_path_form();
  const std::string system_path = platform::env_text("PATH").value_or("");

  std::optional<std::string> private_folder;
  if (auto folder = platform::find_private_node()) private_folder = platform::path_text(*folder);
  const std::vector<std::string> locations = platform::node_install_locations();
  log_out("[MCP] Windows Node.js paths found: " + debug_texts(locations));
  std::string child_path = platform::node_first_path(private_folder, locations, system_path, form);
  log_out("[MCP] Enhanced PATH: " + child_path);

  std::string program;
  if (auto full = resolve_command_path(server.command, locations)) {
    program = *full;
    log_out("[MCP] Using full path for command: " + quoted_excerpt(program));
  } else {
    program = unresolved_program(server.command, form);
    log_out("[MCP] Using resolved command: " + quoted_excerpt(program) + " (original: " +
            quoted_excerpt(server.command) + ")");
  }

  platform::ProcessSpec spec;
  spec.program = std::move(program);  // the one copy of a command that may be long
  spec.args = server.args;
  if (server.cwd) spec.cwd = platform::path_from_text(*server.cwd);
  for (const auto& [name, value] : env) spec.env[name] = value;
  platform::set_child_path(spec, child_path);
  spec.stdin_mode = spec.stdout_mode = spec.stderr_mode = platform::StdioMode::pipe;
  spec.no_console_window = true;
  spec.new_process_group = true;  // so that disconnect can end the whole tree
  spec.pipe_bytes = kServerPipeBytes;

  auto child = platform::spawn(spec);
  if (!child) {
    const std::string& program = spec.program;
    std::string spawn_error = "Failed to spawn MCP process '" + quoted_excerpt(program) + "': " + child.error();
    print_start_failure({spawn_error, server.command, program, server.cwd, locations, system_path});
    if (program_is_missing(program, child_path)) return fail(command_not_found_text(server.command, program, child_path, form));
    return fail(spawn_error);
  }

  const long pid = child->pid();
  log_out("[MCP] Started STDIO connection '" + quoted_excerpt(server.name) + "' (PID: " + std::to_string(pid) + ")");
  log_out("[MCP] Command: " + command_line(server.command, server.args));
  if (server.cwd) log_out("[MCP] Working directory: " + quoted_excerpt(*server.cwd));

  auto input = child->take_stdin();
  auto output = child->take_stdout();
  auto errors = child->take_stderr();
  if (!input) return fail("Failed to capture stdin");
  if (!output) return fail("Failed to capture stdout");
  if (!errors) return fail("Failed to capture stderr");

  auto error_tail = std::make_shared<ServerErrorTail>();
  ServerLogReaderInputs reader{std::move(errors), stores.logs, stores.discoveries, std::nullopt, server.cwd};
  reader.tail = error_tail;
  const std::optional<shell::AppHandle> app = stores.app_handle.with([](auto& handle) { return handle; });
  reader.app = app;
  reader.connection_id = id;
  reader.server_name = server.name;
  auto error_reader = std::make_unique<ServerLogReaderThread>(std::move(reader));

  const std::size_t max_line = shell::settings().stdio_max_line_bytes;
  auto exchange = std::make_shared<StdioExchange>(std::move(input), max_line, shell::settings().reply_value_bytes,
                                                  refused_line_note(stores, server, id, max_line));
  exchange->start(std::move(output));

  stores.info.with([&](auto& map) {
    map[id] = McpConnectionInfo{id, server.name, McpTransport::stdio, true, server.cwd};
  });
  auto connection =
      std::make_shared<StdioMcpConnection>(std::move(*child), std::move(exchange), std::move(error_reader),
                                           std::move(error_tail), id, app);
  stores.connections.with([&](auto& map) { map[id] = std::move(connection); });
  return id;
}

}  // namespace md::mcp
