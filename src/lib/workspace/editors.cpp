/*
 * Finds installed editors and opens projects in them, driven by one table. Names from the table
 * are combined with the machine's program folders into candidate paths, and the first path that
 * exists is taken. Listing leaves out an editor without such a path, whereas opening one falls
 * back to the program name in its table row.
 */
#include "lib/workspace/editors.h"

#include "platform/folders.h"
#include "platform/process.h"
#include "util/text.h"

namespace md {
namespace {

// The pattern must contain "{}": without it find() returns npos and replace() throws. Only the
// first "{}" is filled.
std::string fill(const char* pattern, const std::string& value) {
  std::string out(pattern);
  out.replace(out.find("{}"), 2, value);
  return out;
}

}  // namespace

// The table is built once and not changed, so pointers from find_editor stay valid while the
// program runs. Its order is also the order of the listing.
const std::vector<Editor>& editors() {
#ifdef _WIN32
  static const std::vector<Editor> table = {
      {"vscode", "VS Code", "Visual Studio Code", {"Code", "VSCode", "Microsoft VS Code"}, "code",
       "Failed to open VS Code: {}"},
      {"cursor", "Cursor", "Cursor", {"Cursor"}, "cursor", "Failed to open Cursor: {}"},
      {"antigravity", "Antigravity", "Antigravity", {"Antigravity"}, "antigravity", "Failed to open Antigravity: {}"},
  };
#else
  static const std::vector<Editor> table = {
      {"vscode", "VS Code", "Visual Studio Code", {"code", "vscode"}, "code", "Failed to open VS Code: {}"},
      {"cursor", "Cursor", "Cursor", {"cursor"}, "cursor", "Failed to open Cursor: {}"},
      {"antigravity", "Antigravity", "Antigravity", {"antigravity"}, "antigravity", "Failed to open Antigravity: {}"},
  };
#endif
  return table;
}

const Editor* find_editor(const std::string& id) {
  for (const Editor& editor : editors()) {
    // The match is exact, so "VSCode" does not find "vscode".
    if (id == editor.id) return &editor;
  }
  return nullptr;
}

EditorRoots editor_roots() {
  EditorRoots roots;
  auto program_files = platform::env_text("ProgramFiles");
#ifdef _WIN32
  roots.program_folders = {program_files.value_or("C:\\Program Files")};
  roots.local_app_data = platform::env_text("LOCALAPPDATA").value_or("");
#else
  // ProgramFiles, when set, replaces both default folders and is not added to them.
  roots.program_folders = program_files ? std::vector<std::string>{*program_files}
                                        : std::vector<std::string>{"/usr/share", "/opt"};
  auto local = platform::local_app_data_dir();
  roots.local_app_data = local ? platform::path_text(*local) : "";
#endif
  return roots;
}

// The path form is a parameter, so Windows paths can be built on another system. The order is the
// search priority: for the name "cursor" and the root "/opt" in the other form,
// "/opt/cursor/cursor" comes first, then "/opt/cursor/code", and the per-user folders follow after
// all roots.
std::vector<std::string> editor_candidates(const Editor& editor, const EditorRoots& roots, platform::PathForm form) {
  const bool windows = form == platform::PathForm::windows;
  const std::string ext = windows ? ".exe" : "";
  const std::string code = windows ? "Code" : "code";
  auto join = [form](std::initializer_list<std::string> parts) {
    auto it = parts.begin();
    // Takes the first part unchanged, so the list must not be empty.
    std::string out = *it++;
    for (; it != parts.end(); ++it) out = platform::join_form(out, *it, form);
    return out;
  };
  std::vector<std::string> out;
  for (const std::string& name : editor.executable_names) {
    for (const std::string& root : roots.program_folders) {
      out.push_back(join({root, name, name + ext}));
      out.push_back(join({root, name, code + ext}));
      // Added for every name, so the list can hold the same path more than once; a repeat only
      // costs another existence test.
      if (std::string(editor.id) == "vscode" && windows) out.push_back(join({root, "Microsoft VS Code", "Code.exe"}));
    }
    out.push_back(join({roots.local_app_data, "Programs", name, name + ext}));
    out.push_back(join({roots.local_app_data, name, name + ext}));
  }
  return out;
}

std::optional<std::string> find_ide_executable(const Editor& editor) {
  // The roots are read again on each call, so an editor installed meanwhile is found without a
  // restart.
  for (const std::string& candidate : editor_candidates(editor, editor_roots(), platform::native_path_form())) {
    if (platform::path_exists(candidate)) return candidate;
  }
  return std::nullopt;
}

ordered_json detect_installed_ides() {
  ordered_json out = ordered_json::array();
  for (const Editor& editor : editors()) {
    auto path = find_ide_executable(editor);
    if (!path) continue;
    ordered_json info;
    info["id"] = editor.id;
    info["name"] = editor.listing_name;
    info["installed"] = true;
    info["path"] = *path;
    out.push_back(std::move(info));
  }
  return out;
}

Result<void> open_in_ide(const std::string& ide, const std::string& project_path) {
  if (!platform::path_exists(project_path)) return fail("Project path does not exist");
  const Editor* editor = find_editor(ide);
  if (!editor) return fail("Unknown IDE: " + quoted_excerpt(ide));
  platform::ProcessSpec spec;
  // A missing install path is not an error here: the plain name, such as "code", is tried, and
  // only a failed start is reported.
  spec.program = find_ide_executable(*editor).value_or(editor->fallback_program);
  spec.args = {project_path};
  auto started = platform::spawn_detached(spec);
  if (!started) return fail(fill(editor->start_failure, started.error()));
  return {};
}

}  // namespace md
