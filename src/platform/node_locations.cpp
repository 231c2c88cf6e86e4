/*
 * Works out which folders may hold Node.js and builds the PATH that puts them ahead of the
 * system's. A table of candidates is made from environment values, a path form and a view of the
 * file system, then filtered down to the folders that exist. A second set of rules looks through
 * the sub-folders of the private node folder for a usable distribution. The order of results
 * matters throughout, because node_first_path keeps it and a PATH search takes the first match.
 * Functions without inputs only feed this process's environment, native path form and real folders
 * into those rules.
 */
#include "platform/node_locations.h"

#include "platform/environment.h"
#include "platform/folders.h"
#include "util/text.h"

namespace md::platform {
namespace {

// Version folders of nvm: names that begin with "v" or an ASCII digit.
bool is_version_folder_name(const std::string& name) {
  // Both "v20.1.0" and "20.1.0" pass, while "alias" does not.
  return !name.empty() && (name[0] == 'v' || (name[0] >= '0' && name[0] <= '9'));
}

// Adds the matching sub-folders in the order the view lists them, without sorting by version. A
// folder that cannot be listed adds nothing and is no error.
void append_version_folders(std::vector<std::string>& out, const std::string& folder, PathForm form,
                            const FolderView& fs) {
  auto names = fs.subfolder_names(folder);
  if (!names) return;
  for (const std::string& name : *names) {
    if (is_version_folder_name(name)) out.push_back(join_form(folder, name, form));
  }
}

// Callers test `folder` for emptiness first; an empty one would turn the result into a path
// without its root.
std::string join_all(const std::string& folder, std::initializer_list<const char*> names, PathForm form) {
  std::string out = folder;
  for (const char* name : names) out = join_form(out, name, form);
  return out;
}

// Path joining that does not double a separator already at the end.
std::string join_once(const std::string& folder, const std::string& name, PathForm form) {
  // A forward slash counts as a separator in the Windows form too, so "C:/data/" and "C:\data\"
  // both take the name directly.
  if (!folder.empty() && (folder.back() == folder_separator(form) || folder.back() == '/')) return folder + name;
  return join_form(folder, name, form);
}

}  // namespace

// Copies the values once, so the rules that follow work on one consistent snapshot and do not read
// the environment again.
NodeLocationEnv NodeLocationEnv::from_process() {
  NodeLocationEnv env;
  env.userprofile = env_text("USERPROFILE");
  env.appdata = env_text("APPDATA");
  env.localappdata = env_text("LOCALAPPDATA");
  env.program_files = env_text("ProgramFiles");
  env.program_files_x86 = env_text("ProgramFiles(x86)");
  env.nvm_home = env_text("NVM_HOME");
  env.nvm_symlink = env_text("NVM_SYMLINK");
  env.fnm_multishell_path = env_text("FNM_MULTISHELL_PATH");
  env.volta_home = env_text("VOLTA_HOME");
  env.chocolatey_install = env_text("ChocolateyInstall");
  env.pnpm_home = env_text("PNPM_HOME");
  return env;
}

// The view over the real disk. Problems are reported through return values, so the rules need no
// exception handling for folders that are missing or unreadable.
FolderView real_folders() {
  FolderView fs;
  fs.exists = path_exists;
  fs.subfolder_names = [](const std::string& folder) -> std::optional<std::vector<std::string>> {
    std::error_code ec;
    // With an error code the iterator does not throw when the folder is missing or may not be
    // read; that becomes nullopt.
    std::filesystem::directory_iterator it(path_from_text(folder), ec);
    if (ec) return std::nullopt;
    std::vector<std::string> names;
    // An error part way through ends the loop, and the names read so far are still returned.
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      // Each entry gets its own error code: a dangling link or an entry that has just vanished is
      // skipped, and `ec` keeps speaking for the listing alone.
      std::error_code entry_ec;
      if (!std::filesystem::is_directory(it->path(), entry_ec)) continue;
      names.push_back(path_text(it->path().filename()));
    }
    return names;
  };
  return fs;
}

// Only fixed rules and set values produce entries, so the list can hold empty strings, missing
// folders and repeats; node_install_locations_with drops the first two. An earlier entry wins over
// a later one once the list becomes a PATH.
std::vector<std::string> node_install_candidates(const NodeLocationEnv& env, PathForm form, const FolderView& fs) {
  const bool windows = form == PathForm::windows;
  const std::string profile = env.userprofile.value_or("");
  const std::string appdata = env.appdata.value_or("");
  const std::string local = env.localappdata.value_or("");
  std::optional<std::string> program_files = env.program_files;
  std::optional<std::string> program_files_x86 = env.program_files_x86;
  if (windows) {
    // The defaults apply only to unset variables; a value that is set is taken as it stands. In
    // the other form both stay unset and add no candidate.
    if (!program_files) program_files = "C:\\Program Files";
    if (!program_files_x86) program_files_x86 = "C:\\Program Files (x86)";
  }

  std::vector<std::string> out;
  if (!appdata.empty()) out.push_back(join_form(appdata, "npm", form));
  if (program_files) out.push_back(join_form(*program_files, "nodejs", form));
  if (program_files_x86) out.push_back(join_form(*program_files_x86, "nodejs", form));
  // NVM_SYMLINK counts only together with NVM_HOME. It is placed before the version folders, so
  // the version it points to is found ahead of the others.
  if (env.nvm_home) {
    out.push_back(*env.nvm_home);
    if (env.nvm_symlink) out.push_back(*env.nvm_symlink);
    append_version_folders(out, *env.nvm_home, form, fs);
  }
  if (!appdata.empty()) {
    std::string nvm = join_form(appdata, "nvm", form);
    // When NVM_HOME names this same folder, it and its versions are listed a second time here; the
    // repeats are kept.
    if (fs.exists(nvm)) {
      out.push_back(nvm);
      append_version_folders(out, nvm, form, fs);
    }
  }
  if (env.fnm_multishell_path) out.push_back(*env.fnm_multishell_path);
  if (!local.empty()) {
    out.push_back(join_form(local, "fnm", form));
    // Versions of fnm sit one level deeper, as in fnm\node-versions\v20.1.0\installation. The
    // version names are not checked; the presence of "installation" decides.
    std::string versions = join_all(local, {"fnm", "node-versions"}, form);
    if (auto names = fs.subfolder_names(versions)) {
      for (const std::string& name : *names) {
        std::string installation = join_all(versions, {name.c_str(), "installation"}, form);
        if (fs.exists(installation)) out.push_back(installation);
      }
    }
  }
  if (env.volta_home) out.push_back(join_form(*env.volta_home, "bin", form));
  if (!local.empty()) out.push_back(join_all(local, {"Volta", "bin"}, form));
  if (!profile.empty()) out.push_back(join_all(profile, {".volta", "bin"}, form));
  if (env.chocolatey_install) out.push_back(join_form(*env.chocolatey_install, "bin", form));
  if (windows) out.push_back("C:\\ProgramData\\chocolatey\\bin");
  if (!profile.empty()) {
    out.push_back(join_all(profile, {"scoop", "shims"}, form));
    out.push_back(join_all(profile, {"scoop", "apps", "nodejs", "current"}, form));
    out.push_back(join_all(profile, {"scoop", "apps", "nodejs-lts", "current"}, form));
  }
  if (env.pnpm_home) out.push_back(*env.pnpm_home);
  if (!local.empty()) {
    out.push_back(join_form(local, "pnpm", form));
    out.push_back(join_all(local, {"Yarn", "bin"}, form));
  }
  if (windows) {
    out.push_back("C:\\nodejs");
    out.push_back("D:\\nodejs");
    out.push_back("C:\\node");
  }
  return out;
}

std::vector<std::string> node_install_locations_with(const NodeLocationEnv& env, PathForm form,
                                                     const FolderView& fs) {
  std::vector<std::string> out;
  // The loop binds to the elements of the temporary list, which lives until the loop ends, so each
  // string can be moved out. Variables that are set but empty put "" in the table, hence the
  // emptiness test.
  for (std::string& candidate : node_install_candidates(env, form, fs)) {
    if (!candidate.empty() && fs.exists(candidate)) out.push_back(std::move(candidate));
  }
  return out;
}

std::vector<std::string> node_install_locations() {
  return node_install_locations_with(NodeLocationEnv::from_process(), native_path_form(), real_folders());
}

// Only an unset value fails. join_once is used for the first step because the value comes from
// outside and may end in a separator; the second step starts from a path built here.
Result<std::string> private_node_dir_for(const std::optional<std::string>& local_app_data, PathForm form) {
  if (!local_app_data) return fail("Could not determine cache directory");
  return join_form(join_once(*local_app_data, "Marrowdesk", form), "node", form);
}

Result<std::filesystem::path> private_node_dir() {
#ifdef _WIN32
  auto local = get_env("LOCALAPPDATA");
  if (!local) return fail("Could not determine cache directory");
  return std::filesystem::path(*local) / "Marrowdesk" / "node";
#else
  auto local = local_app_data_dir();
  if (!local) return fail("Could not determine cache directory");
  return *local / "Marrowdesk" / "node";
#endif
}

NodeToolFiles node_tool_files(PathForm form) {
  if (form == PathForm::windows) return {"node.exe", "npm.cmd", "npx.cmd"};
  return {"node", "npm", "npx"};
}

// Looks through the sub-folders in listing order and returns the files of the first match, not of
// the newest version. The npx path is filled in without a test, so it may name no file.
std::optional<NodeToolFiles> find_private_node_tools_in(const std::string& private_dir, PathForm form,
                                                        const FolderView& fs) {
  if (!fs.exists(private_dir)) return std::nullopt;
  auto names = fs.subfolder_names(private_dir);
  if (!names) return std::nullopt;
  NodeToolFiles files = node_tool_files(form);
  for (const std::string& name : *names) {
    std::string folder = join_form(private_dir, name, form);
    NodeToolFiles found{join_form(folder, files.node, form), join_form(folder, files.npm, form),
                        join_form(folder, files.npx, form)};
    // Both programs must be in the same sub-folder; one with node alone is passed over and the
    // search goes on.
    if (fs.exists(found.node) && fs.exists(found.npm)) return found;
  }
  return std::nullopt;
}

// Asks for less than find_private_node_tools_in, so the two can settle on different folders. If
// "a" holds only node, "b" holds node and npm, and they are listed in that order, this returns "a"
// while the other returns the files in "b".
std::optional<std::string> find_private_node_in(const std::string& private_dir, PathForm form,
                                                const FolderView& fs) {
  if (!fs.exists(private_dir)) return std::nullopt;
  auto names = fs.subfolder_names(private_dir);
  if (!names) return std::nullopt;
  for (const std::string& name : *names) {
    std::string folder = join_form(private_dir, name, form);
    if (fs.exists(join_form(folder, node_tool_files(form).node, form))) return folder;
  }
  return std::nullopt;
}

// Having no private folder location and having no distribution in it both give nullopt; callers
// cannot tell them apart.
std::optional<NodeToolFiles> find_private_node_tools() {
  auto dir = private_node_dir();
  if (!dir) return std::nullopt;
  return find_private_node_tools_in(dir->string(), native_path_form(), real_folders());
}

std::optional<std::filesystem::path> find_private_node() {
  auto dir = private_node_dir();
  if (!dir) return std::nullopt;
  auto found = find_private_node_in(dir->string(), native_path_form(), real_folders());
  if (!found) return std::nullopt;
  return std::filesystem::path(*found);
}

bool is_path_variable_name(const std::string& name, PathForm form) {
  return form == PathForm::windows ? ascii_upper(name) == "PATH" : name == "PATH";
}

// Old entries are erased before the new one is stored, because in the Windows form "Path" and
// "PATH" would otherwise stand side by side as two keys for one variable. Elsewhere "Path" is a
// different variable and stays.
ProcessSpec& set_child_path(ProcessSpec& spec, std::string value) {
  for (auto it = spec.env.begin(); it != spec.env.end();) {
    it = is_path_variable_name(it->first, native_path_form()) ? spec.env.erase(it) : std::next(it);
  }
  spec.env["PATH"] = std::move(value);
  return spec;
}

// For the POSIX form, private folder /p, install folder /a and system PATH /usr/bin give
// /p:/a:/usr/bin, so the private copy is found first.
std::string node_first_path(const std::optional<std::string>& private_folder,
                            const std::vector<std::string>& install_locations, const std::string& system_path,
                            PathForm form) {
  std::vector<std::string> pieces;
  if (private_folder) pieces.push_back(*private_folder);
  pieces.insert(pieces.end(), install_locations.begin(), install_locations.end());
  pieces.push_back(system_path);
  return join(pieces, std::string(1, path_list_separator(form)));
}

}  // namespace md::platform
