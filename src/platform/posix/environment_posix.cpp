/*
 * Reads and changes the process environment and searches PATH-style lists. Values are returned as
 * copies, so later changes to the environment do not affect them. search_path builds on
 * split_path_list and shares its treatment of empty pieces.
 */
#include <limits.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/environment.h"
#include "util/text.h"

extern char** environ;

namespace md::platform {

std::optional<std::string> get_env(std::string_view name) {
  // getenv needs a terminated string, which a string_view does not promise; hence the copy.
  const char* value = std::getenv(std::string(name).c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> get_env_nonempty(std::string_view name) {
  auto value = get_env(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

void set_env(std::string_view name, std::string_view value) {
  ::setenv(std::string(name).c_str(), std::string(value).c_str(), 1);
}

void unset_env(std::string_view name) { ::unsetenv(std::string(name).c_str()); }

// Splits at the first "=", so "A=b=c" gives A the value "b=c". Entries without a name are skipped,
// and the first of two equal names is kept.
std::map<std::string, std::string> current_environment() {
  std::map<std::string, std::string> out;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view text(*entry);
    auto eq = text.find('=');
    if (eq == std::string_view::npos || eq == 0) continue;
    out.emplace(std::string(text.substr(0, eq)), std::string(text.substr(eq + 1)));
  }
  return out;
}

char path_list_separator() { return ':'; }

// Empty pieces are dropped: "/a::/b:" gives /a and /b. An empty piece therefore never stands for
// the current directory.
std::vector<std::string> split_path_list(std::string_view value) {
  std::vector<std::string> out;
  for (std::string& piece : split(value, ':')) {
    if (!piece.empty()) out.push_back(std::move(piece));
  }
  return out;
}

std::optional<std::filesystem::path> search_path(std::string_view name, std::string_view path_value) {
  if (name.size() > PATH_MAX) return std::nullopt;  // no such file can exist
  for (const std::string& folder : split_path_list(path_value)) {
    std::filesystem::path candidate = std::filesystem::path(folder) / std::string(name);
    std::error_code ec;
    // A folder of that name or a file without execute permission does not end the search; the next
    // folder is tried.
    if (std::filesystem::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return std::nullopt;
}

}  // namespace md::platform
