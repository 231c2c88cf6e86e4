/*
 * Picks the program name for a command that did not resolve and, after a failed start, tells
 * whether the program was missing and words the error. The name choice and the error text take the
 * path form as a parameter, so either platform's result can be produced anywhere;
 * program_is_missing uses the native form because it asks the real file system.
 */
#include "mcp/stdio_program.h"

#include <algorithm>
#include <array>

#include "mcp/log_lines.h"
#include "platform/environment.h"
#include "util/text.h"

namespace md::mcp {

bool is_node_tool_name(const std::string& command) {
  static constexpr std::array<const char*, 8> kNames = {"npm", "npx", "pnpm", "pnpx", "yarn", "tsx", "tsc", "node"};
  for (const char* name : kNames) {
    if (command == name) return true;
  }
  return false;
}

std::optional<std::string> resolve_command_path(const std::string& name, const std::vector<std::string>& folders) {
  auto found = platform::find_program(name, folders);
  if (found) log_out("[MCP] Found " + quoted_excerpt(name) + " at: " + quoted_excerpt(*found));
  return found;
}

std::string unresolved_program(const std::string& command, platform::PathForm form) {
  // In the Windows form "npx" becomes "npx.cmd", while "npx.cmd" and "NPX" match no listed name
  // and stay unchanged.
  if (form == platform::PathForm::windows && is_node_tool_name(command)) return command + ".cmd";
  return command;
}

namespace {

// A backslash separates folders only in the Windows form; in a POSIX name it is an ordinary
// character, so `a\b` counts as a bare name there.
bool has_folder_part(const std::string& program, platform::PathForm form) {
  return program.find('/') != std::string::npos ||
         (form == platform::PathForm::windows && program.find('\\') != std::string::npos);
}

// The folders a POSIX start searched, in order, each once.
std::vector<std::string> searched_folders(const std::string& program, const std::string& child_path) {
  if (has_folder_part(program, platform::PathForm::posix)) {
    // "/opt/x/run" gives "/opt/x". For "/run" the slash is at 0 and the substring would be empty,
    // so the root is named explicitly.
    std::size_t slash = program.rfind('/');
    return {slash == 0 ? "/" : program.substr(0, slash)};
  }
  std::vector<std::string> folders;
  for (std::string& folder : split(child_path, ':')) {
    // "/bin::/usr/bin:/bin" gives "/bin" and "/usr/bin": the empty piece is skipped, as
    // search_path does, and a repeat keeps its first place.
    if (folder.empty() || std::find(folders.begin(), folders.end(), folder) != folders.end()) continue;
    folders.push_back(std::move(folder));
  }
  return folders;
}

}  // namespace

bool program_is_missing(const std::string& program, const std::string& child_path) {
  if (program.empty()) return false;  // refused by the start itself
  // Only existence is tested here, so a file that is present but cannot be executed is not
  // reported as missing.
  if (has_folder_part(program, platform::native_path_form())) return !platform::path_exists(program);
  return !platform::search_path(program, child_path).has_value();
}

std::string command_not_found_text(const std::string& command, const std::string& program,
                                   const std::string& child_path, platform::PathForm form) {
  const std::string start =
      "Command '" + quoted_excerpt(command) + "' not found. Please ensure Node.js and npm are installed and accessible. Tried looking in: ";
  if (form == platform::PathForm::windows) {
    return start +
           "npm global (AppData\\Roaming\\npm), Program Files\\nodejs, nvm-windows, fnm, Volta, Chocolatey, Scoop. "
           "If using nvm-windows, make sure a Node.js version is selected (nvm use <version>).";
  }
  std::vector<std::string> folders = searched_folders(program, child_path);
  // The list is empty when the program is a bare name and `child_path` holds nothing but
  // separators or no text at all.
  return start + (folders.empty() ? std::string("no folder (the PATH is empty)") : join(folders, ", ")) + ".";
}

void print_start_failure(const StartFailureReport& report) {
  log_err("[MCP] " + report.spawn_error);
  log_err("[MCP] Troubleshooting information:");
  log_err("[MCP]   Original command: " + quoted_excerpt(report.command));
  log_err("[MCP]   Resolved command: " + quoted_excerpt(report.program));
  log_err("[MCP]   Working directory: " + debug_optional(report.cwd));
  log_err("[MCP]   Windows Node.js paths checked: " + debug_texts(report.node_locations));
  log_err("[MCP]   Current system PATH: " + report.system_path);
  // Each tool is looked up afresh with the report's locations. A hit is also logged by
  // resolve_command_path, so it shows in both the ordinary log and this block.
  for (const char* tool : {"node", "npm", "npx", "tsx"}) {
    if (auto found = resolve_command_path(tool, report.node_locations)) {
      log_err(std::string("[MCP]   Found ") + tool + ": " + *found);
    } else {
      log_err(std::string("[MCP]   NOT FOUND: ") + tool);
    }
  }
}

}  // namespace md::mcp
