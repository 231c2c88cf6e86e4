#pragma once
// The supported editors: where they are installed, and opening a project in one.
#include <optional>
#include <string>
#include <vector>

#include "platform/program_lookup.h"
#include "util/json.h"
#include "util/result.h"

namespace md {

struct Editor {
  const char* id;
  const char* environment_name;  // in check_system_environment
  const char* listing_name;      // in detect_installed_ides
  std::vector<std::string> executable_names;
  const char* fallback_program;  // run when no executable is found
  const char* start_failure;     // "{}" takes the system's error text
};

// Visual Studio Code, Cursor and Antigravity, in this order, with this platform's names.
const std::vector<Editor>& editors();
const Editor* find_editor(const std::string& id);

// The folders an editor's executable may be in. Windows: the program-files folder (ProgramFiles,
// default C:\Program Files) and the local application-data folder; elsewhere the same shapes with
// /usr/share and /opt (or ProgramFiles when set) and the local data folder.
struct EditorRoots {
  std::vector<std::string> program_folders;
  std::string local_app_data;
};
EditorRoots editor_roots();

// Every candidate path of the editor in search order.
std::vector<std::string> editor_candidates(const Editor& editor, const EditorRoots& roots, platform::PathForm form);
std::optional<std::string> find_ide_executable(const Editor& editor);

// The editors found, each {id, name, installed, path}.
ordered_json detect_installed_ides();

// Starts the editor on the folder and leaves it running on its own.
Result<void> open_in_ide(const std::string& ide, const std::string& project_path);

}  // namespace md
