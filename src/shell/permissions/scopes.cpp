/*
 * Matches URLs and file paths against the scope patterns. URLs are compared as text with
 * wildcards, while a file path is first resolved on disk and its parent folder then compared with
 * each pattern's folder. Whatever matches no pattern is refused.
 */
#include "shell/permissions/scopes.h"

#include <system_error>

#include "platform/folders.h"
#include "util/text.h"

namespace md::shell::permissions {
namespace fs = std::filesystem;
namespace {

// A star matches any run of characters, slashes included. On a mismatch the latest star takes one
// more character and matching resumes: for "a*bc" and "abbc" the star first takes nothing, fails
// at the second "b", then takes the first "b" and succeeds.
bool wildcard_match(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Text is used up here, so the match holds only if nothing but stars was left in the pattern.
  return p == pattern.size();
}

// The folder a pattern "<folder>/*" allows the direct entries of, with "$TEMP" expanded.
Result<fs::path> pattern_folder(const std::string& pattern) {
  if (!ends_with(pattern, "/*")) return fail("Unsupported file scope pattern: " + pattern);
  std::string folder = pattern.substr(0, pattern.size() - 2);
  if (folder == "$TEMP") {
    auto temp = platform::temp_dir();
    if (!temp) return temp.failure();
    return *temp;
  }
  // "$TEMP" is the only variable, and a star may stand only at the end.
  if (folder.find('$') != std::string::npos || folder.find('*') != std::string::npos) {
    return fail("Unsupported file scope pattern: " + pattern);
  }
  return platform::path_from_text(folder);
}

}  // namespace

bool url_in_scope(const std::vector<std::string>& patterns, std::string_view url) {
  for (const std::string& pattern : patterns) {
    if (wildcard_match(pattern, url)) return true;
  }
  return false;
}

Result<fs::path> resolve_file_in_scope(const std::vector<std::string>& patterns, std::string_view path_text) {
  const std::string forbidden = "forbidden path: " + quoted_excerpt(path_text);
  fs::path path = platform::path_from_text(std::string(path_text));
  // A relative path would depend on the working directory, and a zero byte would cut the path
  // short in system calls.
  if (path_text.empty() || !path.is_absolute() || path_text.find('\0') != std::string_view::npos) return fail(forbidden);
  std::error_code error;
  // Links and ".." are resolved before comparing, and the file itself need not exist yet.
  fs::path resolved = fs::weakly_canonical(path, error);
  if (error) return fail(forbidden);
  // A link left unresolved points nowhere: never follow it.
  if (fs::is_symlink(fs::symlink_status(resolved, error))) return fail(forbidden);
  // Files only: the page may read no folder, not even one directly inside.
  if (resolved.filename().empty() || fs::is_directory(resolved, error)) return fail(forbidden);
  for (const std::string& pattern : patterns) {
    auto folder = pattern_folder(pattern);
    // A pattern that is unsupported or whose folder cannot be resolved allows nothing, and the
    // others are still tried.
    if (!folder) continue;
    // The folder is resolved too, since a temporary folder reached through a link would otherwise
    // never equal the resolved parent.
    fs::path base = fs::canonical(*folder, error);
    if (error) continue;
    if (resolved.parent_path() == base) return resolved;
  }
  return fail(forbidden);
}

}  // namespace md::shell::permissions
