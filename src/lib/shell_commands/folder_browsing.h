/*
 * Declares the records for a folder listing and a project check, the functions that fill them from
 * a path argument, and the conversions that turn them into JSON objects with the same field names.
 */
#pragma once
// Folder browsing for the project picker, and the framework-project test.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "util/json.h"
#include "util/result.h"

namespace md {

struct DirectoryEntry {
  std::string name;
  std::string path;
  bool is_dir = false;
  // Set only together with is_dir.
  bool is_zandor_project = false;
};

struct DirectoryListing {
  std::string current_path;
  // Empty when current_path is a root.
  std::optional<std::string> parent_path;
  std::vector<DirectoryEntry> contents;
};

struct ProjectValidation {
  bool is_valid = false;
  bool has_widgets = false;
  std::optional<std::string> project_name;
};

ordered_json to_json(const DirectoryListing& listing);
ordered_json to_json(const ProjectValidation& validation);

bool is_zandor_project_folder(const std::filesystem::path& folder);
bool compare_directory_entries(const DirectoryEntry& a, const DirectoryEntry& b);

// Takes "", "~" and "~/..." as the home folder; validate_project does not.
Result<DirectoryListing> browse_directory(const std::string& path);
ProjectValidation validate_project(const std::string& path);

}  // namespace md
