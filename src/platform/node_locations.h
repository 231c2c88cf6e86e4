#pragma once
// Where Node.js lives: the usual install folders, the studio's private copy, and the PATH a child
// gets. The location rules are pure functions over their inputs (environment values, a path form
// and a view of the file system), so the Windows tables are tested on Linux; the functions
// without inputs run them over this process's environment and file system.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/program_lookup.h"
#include "util/result.h"

namespace md::platform {

// The environment values the install-folder table reads; nullopt is unset.
struct NodeLocationEnv {
  std::optional<std::string> userprofile, appdata, localappdata, program_files, program_files_x86;
  std::optional<std::string> nvm_home, nvm_symlink, fnm_multishell_path, volta_home, chocolatey_install,
      pnpm_home;
  static NodeLocationEnv from_process();
};

// What the rules need of the file system.
struct FolderView {
  std::function<bool(const std::string&)> exists;  // files and folders, links followed
  // Names of the sub-folders (links followed) in listing order; nullopt when it cannot be listed.
  std::function<std::optional<std::vector<std::string>>(const std::string&)> subfolder_names;
};
FolderView real_folders();

// Every candidate of the install-folder table, in order, before the existence filter. The
// Windows form adds the fixed drive folders and the Program Files defaults.
std::vector<std::string> node_install_candidates(const NodeLocationEnv& env, PathForm form, const FolderView& fs);
// The candidates that are non-empty and exist, in order, duplicates kept.
std::vector<std::string> node_install_locations_with(const NodeLocationEnv& env, PathForm form,
                                                     const FolderView& fs);
std::vector<std::string> node_install_locations();

// <local application data>/Marrowdesk/node; fails with "Could not determine cache directory"
// when there is no local application-data folder.
Result<std::string> private_node_dir_for(const std::optional<std::string>& local_app_data, PathForm form);
// Windows: LOCALAPPDATA; elsewhere LOCALAPPDATA when set, else the XDG data folder.
Result<std::filesystem::path> private_node_dir();

// The program files of a distribution: node.exe, npm.cmd, npx.cmd on Windows; node, npm, npx.
struct NodeToolFiles {
  std::string node, npm, npx;
};
NodeToolFiles node_tool_files(PathForm form);

// Full paths of the first private distribution whose node and npm exist (npx is not tested).
std::optional<NodeToolFiles> find_private_node_tools_in(const std::string& private_dir, PathForm form,
                                                        const FolderView& fs);
// The first sub-folder of the private folder that holds node (the folder, not the program).
std::optional<std::string> find_private_node_in(const std::string& private_dir, PathForm form,
                                                const FolderView& fs);
std::optional<NodeToolFiles> find_private_node_tools();
std::optional<std::filesystem::path> find_private_node();

// Whether an environment name is PATH: any letter case on Windows, exactly "PATH" elsewhere.
bool is_path_variable_name(const std::string& name, PathForm form);
// Sets the PATH of the child `spec` will start to `value`, replacing the inherited one and any
// PATH that `spec` already carries under another letter case on Windows.
ProcessSpec& set_child_path(ProcessSpec& spec, std::string value);

// The PATH of a server child: the private folder (when any), the install folders, then the
// system PATH as one piece (also when empty), joined with the form's list separator.
std::string node_first_path(const std::optional<std::string>& private_folder,
                            const std::vector<std::string>& install_locations, const std::string& system_path,
                            PathForm form);

}  // namespace md::platform
