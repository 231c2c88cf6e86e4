#pragma once
// The pure rules of starting programs on Windows: command-line quoting, batch files through
// cmd.exe, creation flags, where a program name is searched and the child's environment. Built on
// every platform so that the rules are tested everywhere; used by the Windows implementation.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/result.h"

namespace md::platform::windows {

// One argument quoted so that the C runtime's command-line parser gives it back unchanged.
// Refuses a NUL character, which no command line can carry.
Result<std::string> quote_argument(std::string_view argument);

// The command line of a program that is not a batch file: the program in quotes, then each
// argument quoted by `quote_argument`.
Result<std::string> command_line(std::string_view program, const std::vector<std::string>& args);

// True for a path that Windows runs as a batch file: ".cmd" or ".bat" in any letter case, also
// when the file name ends in dots or blanks (which Windows drops).
bool is_batch_file(std::string_view path);

// The command line that runs a batch file through cmd.exe so that every argument reaches the
// script unchanged: /e:ON /v:OFF /d /c and the script and arguments inside one pair of quotes.
// Refuses an argument holding a carriage return, line feed or NUL, which cmd.exe cannot pass.
Result<std::string> batch_command_line(std::string_view script, const std::vector<std::string>& args);

// Creation flags of CreateProcessW: always a Unicode environment and an extended start-up record
// (for the inherited-handle list), CREATE_NO_WINDOW when asked.
unsigned long creation_flags(bool no_console_window);

// The folders of a Windows PATH value: split at ';' outside double quotes, quotes removed, empty
// pieces skipped.
std::vector<std::string> split_path_value(std::string_view value);

// Where a program text is looked for when a child is started, in order.
struct ProgramSearch {
  std::optional<std::string> child_path;  // the PATH the backend sets for this child, if any
  std::string backend_folder;             // the folder of the backend's executable
  std::string system_folder;
  std::string windows_folder;
  std::string backend_path;  // the backend's own PATH
};

// The paths to try for a program, first existing one wins. A text with a folder part gives itself
// with ".exe" appended (unless it ends in ".exe") and then itself. A bare name, with ".exe"
// appended when it holds no dot, is tried in the child's PATH, the backend's folder, the system
// folder, the Windows folder and the backend's PATH.
std::vector<std::string> program_candidates(std::string_view program, const ProgramSearch& search);

// True when the program text names a folder part (a slash, backslash or drive colon).
bool has_folder_part(std::string_view program);

using EnvironmentList = std::vector<std::pair<std::string, std::string>>;

// Applies changes to an environment; names match without regard to letter case, as on Windows.
// A value sets the variable (the change's spelling replaces the old one), nullopt removes it.
EnvironmentList apply_environment_changes(EnvironmentList base,
                                          const std::map<std::string, std::optional<std::string>>& changes);

// The value the changes give a variable, matched without regard to letter case: absent when the
// changes do not name it, nullopt inside when they remove it.
std::optional<std::optional<std::string>> changed_variable(
    const std::map<std::string, std::optional<std::string>>& changes, std::string_view name);

// The environment block text: "name=value" entries sorted by name without regard to letter case,
// each ended by a NUL, and one more NUL at the end. Refuses an empty name, a name with '=' after
// its first character, and a NUL in a name or value.
Result<std::string> environment_block(const EnvironmentList& variables);

// The program and arguments that run a downloaded installer in an install mode ("passive",
// "quiet" or "basicUi"): an ".msi" through msiexec, an ".exe" installer with its own switch.
Result<std::vector<std::string>> installer_command(std::string_view installer, std::string_view install_mode);

}  // namespace md::platform::windows
