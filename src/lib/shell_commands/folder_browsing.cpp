/*
 * Lists a folder's entries and judges whether a folder is a project. browse_directory resolves the
 * path argument, checks it, reads the entries and sorts them with compare_directory_entries, while
 * validate_project examines the files of a single folder. Both rely on is_zandor_project_folder,
 * which searches package.json for quoted package names. The small file tests answer "no" on an
 * error instead of throwing, so an entry that cannot be examined does not fail the whole listing.
 */
#include "lib/shell_commands/folder_browsing.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/folders.h"
#include "util/text.h"
#include "util/unicode_case.h"

namespace md {
namespace fs = std::filesystem;
namespace {

// A link whose target is gone counts as missing, and so does a path whose state cannot be read.
bool item_exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);  // follows links
}

bool is_folder(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

std::optional<std::string> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  // Only a read error on the file counts. An empty file sets the fail bit on content, not on in,
  // and so gives an empty string.
  if (in.bad()) return std::nullopt;
  return content.str();
}

std::optional<std::string> read_utf8_file(const fs::path& p) {
  auto text = read_file(p);
  if (!text || !is_valid_utf8(*text)) return std::nullopt;
  return text;
}

// Names are compared exactly: ".git" and "dist" are hidden, "Dist" is listed.
bool listed_name(const std::string& name) {
  return !starts_with(name, ".") && name != "node_modules" && name != "dist" && name != ".next";
}

}  // namespace

ordered_json to_json(const DirectoryListing& listing) {
  ordered_json out;
  out["current_path"] = listing.current_path;
  // A missing parent is written as null, so the key is present either way.
  out["parent_path"] = listing.parent_path ? ordered_json(*listing.parent_path) : ordered_json(nullptr);
  out["contents"] = ordered_json::array();
  for (const DirectoryEntry& e : listing.contents) {
    ordered_json entry;
    entry["name"] = e.name;
    entry["path"] = e.path;
    entry["is_dir"] = e.is_dir;
    entry["is_zandor_project"] = e.is_zandor_project;
    out["contents"].push_back(std::move(entry));
  }
  return out;
}

ordered_json to_json(const ProjectValidation& v) {
  ordered_json out;
  out["is_valid"] = v.is_valid;
  out["has_widgets"] = v.has_widgets;
  out["project_name"] = v.project_name ? ordered_json(*v.project_name) : ordered_json(nullptr);
  return out;
}

// A text search, not a JSON lookup: the name counts wherever it stands in the manifest. The
// needles include their quotes, so "quellwork-tools" does not match. A missing, unreadable or
// non-UTF-8 manifest gives false.
bool is_zandor_project_folder(const fs::path& folder) {
  fs::path manifest = folder / "package.json";
  if (!item_exists(manifest)) return false;
  auto text = read_utf8_file(manifest);
  if (!text) return false;
  for (const char* needle : {"\"quellwork\"", "'quellwork'", "\"@quellwork/core\"", "'@quellwork/core'"}) {
    if (contains(*text, needle)) return true;
  }
  return false;
}

// Projects come first, then other folders, then files, each group by lowercased name: project
// "zeta", folder "Alpha", file "a.txt". Names that differ only in case compare as equal, and the
// stable sort keeps them in the order read.
bool compare_directory_entries(const DirectoryEntry& a, const DirectoryEntry& b) {
  if (a.is_zandor_project != b.is_zandor_project) return a.is_zandor_project;
  if (a.is_dir != b.is_dir) return a.is_dir;
  // Byte order of the UTF-8 forms; a prefix sorts first.
  return unicode_lower(a.name) < unicode_lower(b.name);
}

Result<DirectoryListing> browse_directory(const std::string& argument) {
  fs::path expanded;
  // Only these forms mean the home folder; "~name" is taken literally. For "~/src", substr(2)
  // leaves "src" to be joined to it, while "", "~" and "~/" have at most two characters and give
  // the home folder itself.
  if (argument.empty() || argument == "~" || starts_with(argument, "~/")) {
    auto home = platform::home_dir();
    if (!home) return fail("Could not find home directory");
    expanded = argument.size() > 2 ? *home / platform::path_from_text(argument.substr(2)) : *home;
  } else {
    expanded = platform::path_from_text(argument);
  }
  if (!item_exists(expanded)) return fail("Directory does not exist: " + quoted_excerpt(argument));
  if (!is_folder(expanded)) return fail("Path is not a directory: " + quoted_excerpt(argument));

  DirectoryListing listing;
  listing.current_path = platform::path_text(expanded);
  fs::path trimmed = expanded;  // a trailing separator does not make a component
  while (!trimmed.has_filename() && trimmed.has_relative_path()) trimmed = trimmed.parent_path();
  // "/srv/data/" has been trimmed to "/srv/data", so its parent is "/srv". For "/" nothing
  // relative is left, and parent_path stays empty.
  bool is_root = trimmed.has_root_path() && !trimmed.has_relative_path();
  if (!is_root) listing.parent_path = platform::path_text(trimmed.parent_path());

  std::error_code ec;
  fs::directory_iterator it(expanded, ec);
  // Failing to open the folder fails the call; an error while stepping through it only ends the
  // loop, and the entries read so far are returned.
  if (ec) return fail("Failed to read directory: " + ec.message());
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    std::string name = platform::path_text(it->path().filename());
    if (!listed_name(name)) continue;
    DirectoryEntry entry;
    entry.name = name;
    fs::path full = expanded / it->path().filename();
    entry.path = platform::path_text(full);
    entry.is_dir = is_folder(full);
    // The manifest is looked for in folders only, so a file is never marked as a project.
    entry.is_zandor_project = entry.is_dir && is_zandor_project_folder(full);
    listing.contents.push_back(std::move(entry));
  }
  std::stable_sort(listing.contents.begin(), listing.contents.end(), compare_directory_entries);
  return listing;
}

// Reports no errors: a missing folder gives the defaults, all false and no name. Unlike in
// browse_directory, "~" is not expanded.
ProjectValidation validate_project(const std::string& argument) {
  fs::path folder = platform::path_from_text(argument);
  ProjectValidation out;
  if (!item_exists(folder)) return out;
  fs::path manifest = folder / "package.json";
  bool has_manifest = item_exists(manifest);
  out.is_valid = has_manifest && item_exists(folder / "src" / "index.ts") && is_zandor_project_folder(folder);
  // Independent of is_valid: a folder without a manifest can still have widgets.
  out.has_widgets = is_folder(folder / "src" / "widgets");
  if (has_manifest) {
    if (auto text = read_utf8_file(manifest)) {
      // The name does not affect is_valid. A manifest that fails strict parsing, or whose name is
      // not a string, just leaves project_name empty.
      auto parsed = read_json_strict(*text);
      if (parsed && parsed->value.is_object()) {
        auto name = parsed->value.find("name");
        if (name != parsed->value.end() && name->is_string()) out.project_name = name->get<std::string>();
      }
    }
  }
  return out;
}

}  // namespace md
