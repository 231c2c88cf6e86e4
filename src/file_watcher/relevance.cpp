/*
 * Decides from text alone, without touching the disk, whether a changed path is worth reporting.
 * The path is brought to forward slashes and lower case and cut down to the part below the
 * project; exclusions by folder and suffix run first, and the file name then has to match an
 * accepted kind. Because the project's own prefix is cut off, its parent folders cannot trigger a
 * folder exclusion.
 */
#include "file_watcher/relevance.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "util/text.h"
#include "util/unicode_case.h"

namespace md::file_watcher {
namespace {

std::string with_forward_slashes(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

// The lower-cased path from the project folder on ("/src/a.ts"), or the whole path when it does
// not lie below the project's text.
std::string part_below_project(const std::string& lowered_path, const std::string& project_path) {
  // Project "C:\Work\App\" becomes "c:/work/app", so "c:/work/app/src/a.ts" yields "/src/a.ts".
  // The check for a following slash keeps "c:/work/app2/a.ts" from counting as below it.
  std::string project = with_forward_slashes(unicode_lower(project_path));
  while (!project.empty() && project.back() == '/') project.pop_back();
  if (!project.empty() && starts_with(lowered_path, project) &&
      (lowered_path.size() == project.size() || lowered_path[project.size()] == '/')) {
    return lowered_path.substr(project.size());
  }
  return lowered_path;
}

// Trailing slashes are dropped first, so "/a/b/" gives "b"; a path of slashes only gives nothing.
std::optional<std::string> last_component(std::string path) {
  while (!path.empty() && path.back() == '/') path.pop_back();
  std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return name;
}

// The text after the last dot; a name whose only dot is its first character has none.
std::optional<std::string> extension_of(const std::string& name) {
  auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

bool contains_any(std::string_view text, std::initializer_list<std::string_view> parts) {
  return std::any_of(parts.begin(), parts.end(), [&](std::string_view p) { return contains(text, p); });
}

bool ends_with_any(std::string_view text, std::initializer_list<std::string_view> suffixes) {
  return std::any_of(suffixes.begin(), suffixes.end(), [&](std::string_view s) { return ends_with(text, s); });
}

}  // namespace

bool is_relevant_change(const std::string& changed_path, const std::string& project_path) {
  std::string path = with_forward_slashes(changed_path);
  std::string lowered = unicode_lower(path);
  std::string below = part_below_project(lowered, project_path);

  // The slashes on both sides make these match whole folder names: "/out/a.js" is excluded,
  // "/layout/a.js" is not. "node_modules" has none and matches inside longer names too.
  if (contains_any(below, {"node_modules", "/dist/", "/.next/", "/.git/", "/out/", "/.turbo/", "/.cache/",
                           "/coverage/"})) {
    return false;
  }
  if (ends_with_any(lowered, {".log", ".lock", ".tmp", "~"})) return false;
  if (contains_any(below, {".swp", "package-lock.json", "yarn.lock", "pnpm-lock.yaml"})) return false;

  // Taken from the path in its original case, so the comparisons below lower it where they need
  // to.
  auto name = last_component(path);
  if (!name) return false;
  if (auto extension = extension_of(*name)) {
    std::string ext = unicode_lower(*extension);
    if (ext == "ts" || ext == "tsx" || ext == "js" || ext == "jsx" || ext == "mjs" || ext == "cjs") return true;
    // Only the file name counts, so a package.json in a subfolder is reported as well.
    if (ext == "json") {
      std::string lowered_name = unicode_lower(*name);
      return lowered_name == "package.json" || lowered_name == "tsconfig.json" ||
             lowered_name == "quellwork.config.json";
    }
    return false;
  }
  return starts_with(*name, ".env");
}

}  // namespace md::file_watcher
