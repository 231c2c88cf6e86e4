#pragma once
// Choosing the program of a stdio server and explaining a failed start.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/program_lookup.h"

namespace md::mcp {

// npm, npx, pnpm, pnpx, yarn, tsx, tsc, node (compared exactly).
bool is_node_tool_name(const std::string& command);

// find_program, printing "[MCP] Found {} at: {}" when it finds the program.
std::optional<std::string> resolve_command_path(const std::string& name, const std::vector<std::string>& folders);

// The program used when the command did not resolve: a Node.js tool gets ".cmd" in the Windows
// form; anything else is used unchanged.
std::string unresolved_program(const std::string& command, platform::PathForm form);

// Whether a failed start was for want of the program: a path that does not exist, or a bare
// name found in no folder of the child's PATH.
bool program_is_missing(const std::string& program, const std::string& child_path);

// The error of a command whose program was not found. The Windows form names the usual Node.js
// install places; the POSIX form names where this start looked: the program's own folder when it
// has one, else the folders of the child's PATH.
std::string command_not_found_text(const std::string& command, const std::string& program,
                                   const std::string& child_path, platform::PathForm form);

// Views of the start's own values, which may be long: the block quotes their first bytes.
struct StartFailureReport {
  std::string spawn_error;  // "Failed to spawn MCP process '{}': {}"
  std::string_view command;
  std::string_view program;
  const std::optional<std::string>& cwd;
  std::vector<std::string> node_locations;
  std::string system_path;
};
// The troubleshooting block of a failed start, on standard error.
void print_start_failure(const StartFailureReport& report);

}  // namespace md::mcp
