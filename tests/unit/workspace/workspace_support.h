#pragma once
// Helpers of the workspace tests: stub programs, the recorded cli-output and progress events.
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"
#include "util/json.h"

namespace md::test {

// Writes an executable shell script.
inline std::filesystem::path write_script(const TempDir& dir, const std::string& relative, const std::string& body) {
  auto path = dir.write(relative, "#!/bin/sh\n" + body);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

struct OutputLine {
  std::string line;
  std::string stream_type;
  bool operator==(const OutputLine&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const OutputLine& l) {
  return out << "{" << l.stream_type << ": \"" << l.line << "\"}";
}

inline std::vector<OutputLine> cli_lines(const RecordingApp& app) {
  std::vector<OutputLine> out;
  for (const auto& e : app.events_named("cli-output")) {
    json payload = json::parse(e.payload);
    out.push_back({payload["line"].get<std::string>(), payload["stream_type"].get<std::string>()});
  }
  return out;
}

// Each progress event as its compact JSON text.
inline std::vector<std::string> progress_events(const RecordingApp& app, const std::string& name) {
  std::vector<std::string> out;
  for (const auto& e : app.events_named(name)) out.push_back(e.payload);
  return out;
}

// Every entry under a folder, hidden ones too: a file's content by its relative path, a folder as
// its path with a trailing "/".
inline std::map<std::string, std::string> folder_contents(const std::filesystem::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    std::string relative = entry.path().lexically_relative(folder).generic_string();
    if (entry.is_directory()) out[relative + "/"] = "";
    else out[relative] = read_file(entry.path());
  }
  return out;
}

// Places in `parent` that a new project may not take, with their kind ("folder" or "file"): the
// project folder `taken` (a framework project), a folder holding only hidden entries, and a file.
inline std::vector<std::pair<std::string, std::string>> write_taken_places(const TempDir& parent, const std::string& taken) {
  parent.write(taken + "/package.json", R"({"dependencies":{"@quellwork/core":"1"}})");
  parent.write(taken + "/src/modules/calculator/calculator.module.ts", "export class CalculatorModule {}\n");
  parent.write(taken + "/.env.example", "KEEP=1\n");
  parent.write("hidden/.git/HEAD", "ref: refs/heads/main\n");
  parent.write("plain", "a file");
  return {{taken, "folder"}, {"hidden", "folder"}, {"plain", "file"}};
}

// The refusal of a project folder that is already there ("folder" or "file").
inline std::string taken_folder_text(const std::string& kind, const std::string& name, const std::filesystem::path& parent) {
  return "A " + kind + " named \"" + name + "\" already exists in " + parent.string() + ": choose another name or folder";
}

}  // namespace md::test
