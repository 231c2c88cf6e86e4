#include "lib/shell_servers/shell_servers.h"

#include <filesystem>
#include <thread>

#include "platform/folders.h"
#include "platform/program_lookup.h"

namespace md {
namespace {

// Reads the pipe to its end (or until it is cancelled) and throws the bytes away.
std::thread discard_output(std::shared_ptr<platform::PipeReader> pipe) {
  return std::thread([pipe = std::move(pipe)] {
    char buffer[8192];
    while (true) {
      auto n = pipe->read(buffer, sizeof buffer);
      if (!n || *n == 0) return;
    }
  });
}

// On Windows npx and npm are command scripts that a bare ".exe" search never finds: they are
// looked up with the extension order in the folders of PATH. Elsewhere the bare name works.
std::string server_program(const std::string& name) {
  if (platform::native_path_form() != platform::PathForm::windows) return name;
  return platform::find_program(name, {}).value_or(name);
}

// Ends and empties a slot; the record is released without waiting for the process.
bool end_held(ShellServerSlot& slot) {
  std::optional<ShellServerProcess> held;
  slot.with([&](auto& value) {
    held = std::move(value);
    value.reset();
  });
  if (!held) return false;
  held->terminate();
  return true;
}

void hold(ShellServerSlot& slot, ShellServerProcess process) {
  slot.with([&](auto& value) { value = std::move(process); });
}

}  // namespace

ShellServerProcess::ShellServerProcess(platform::Child child) : child_(std::move(child)) {
  for (std::shared_ptr<platform::PipeReader> pipe : {std::shared_ptr<platform::PipeReader>(child_.take_stdout()),
                                                      std::shared_ptr<platform::PipeReader>(child_.take_stderr())}) {
    if (!pipe) continue;
    readers_.push_back(discard_output(pipe));
    outputs_.push_back(std::move(pipe));
  }
}

ShellServerProcess& ShellServerProcess::operator=(ShellServerProcess&& other) noexcept {
  if (this != &other) {
    stop_reading();
    child_ = std::move(other.child_);
    outputs_ = std::move(other.outputs_);
    readers_ = std::move(other.readers_);
  }
  return *this;
}

ShellServerProcess::~ShellServerProcess() { stop_reading(); }

void ShellServerProcess::stop_reading() {
  for (auto& pipe : outputs_) pipe->cancel();
  for (auto& reader : readers_) reader.join();
  outputs_.clear();
  readers_.clear();
}

void ShellServerProcess::terminate() { (void)child_.kill_tree(); }
void ShellServerProcess::wait() { (void)child_.wait(); }

Result<std::string> start_mcp_server(ShellServerSlot& mcp_process, const std::string& project_path) {
  end_held(mcp_process);
  platform::ProcessSpec spec;
  spec.program = server_program("npx");
  spec.args = {"tsx", "src/index.ts"};
  spec.cwd = platform::path_from_text(project_path);
  spec.stdin_mode = spec.stdout_mode = spec.stderr_mode = platform::StdioMode::pipe;
  spec.no_console_window = true;
  spec.new_process_group = true;  // npx is not the server: the server runs below it
  auto child = platform::spawn(spec);
  if (!child) return fail("Failed to start MCP server: " + child.error());
  long pid = child->pid();
  hold(mcp_process, ShellServerProcess(std::move(child.value())));
  return std::string("MCP server started with PID: " + std::to_string(pid));
}

Result<std::string> start_widget_server(ShellServerSlot& widget_process, const std::string& project_path,
                                        std::uint16_t port) {
  std::filesystem::path widgets = platform::path_from_text(project_path) / "src" / "widgets";
  std::error_code ec;
  if (!std::filesystem::exists(widgets, ec)) return fail("Widgets directory not found");
  end_held(widget_process);
  platform::ProcessSpec spec;
  spec.program = server_program("npm");
  spec.args = {"run", "dev", "--", "-p", std::to_string(port)};
  spec.cwd = widgets;
  spec.stdin_mode = platform::StdioMode::null;
  spec.stdout_mode = spec.stderr_mode = platform::StdioMode::pipe;
  spec.no_console_window = true;
  spec.new_process_group = true;  // npm is not the server: the server runs below it
  auto child = platform::spawn(spec);
  if (!child) return fail("Failed to start widget server: " + child.error());
  long pid = child->pid();
  hold(widget_process, ShellServerProcess(std::move(child.value())));
  return std::string("Widget server started on port " + std::to_string(port) + " with PID: " + std::to_string(pid));
}

std::string stop_servers(ShellServerSlot& mcp_process, ShellServerSlot& widget_process) {
  std::vector<std::string> stopped;
  if (end_held(mcp_process)) stopped.push_back("MCP server");
  if (end_held(widget_process)) stopped.push_back("Widget server");
  if (stopped.empty()) return "No servers were running";
  std::string text = "Stopped: ";
  for (std::size_t i = 0; i < stopped.size(); ++i) text += (i ? ", " : "") + stopped[i];
  return text;
}

}  // namespace md
