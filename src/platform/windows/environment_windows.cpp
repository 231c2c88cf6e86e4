/*
 * Reads and changes this process's environment and looks for files along a path list, converting
 * between UTF-8 and UTF-16 on the way. A name that is not valid UTF-8 counts as unset when read
 * and is ignored when written. No value is cached, so get_env sees what set_env or unset_env did
 * before it.
 */
#include <cwchar>

#include "platform/environment.h"
#include "platform/windows_rules.h"
#include "win32.h"

namespace md::platform {

std::optional<std::string> get_env(std::string_view name) {
  auto wide_name = win32::to_wide(name);
  if (!wide_name) return std::nullopt;
  std::wstring value(256, L'\0');
  while (true) {
    ::SetLastError(ERROR_SUCCESS);
    DWORD n = ::GetEnvironmentVariableW(wide_name->c_str(), value.data(), static_cast<DWORD>(value.size()));
    // Zero is returned for a missing variable and for an empty one; the last error, cleared before
    // the call, tells them apart.
    if (n == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (n < value.size()) {
      value.resize(n);
      return win32::from_wide(value);
    }
    // Here n is the size needed including the terminating null: a 300-character value gives 301
    // and fits on the next pass. The loop tries again because another thread may lengthen the
    // value in between.
    value.resize(n);
  }
}

std::optional<std::string> get_env_nonempty(std::string_view name) {
  auto value = get_env(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

void set_env(std::string_view name, std::string_view value) {
  auto wide_name = win32::to_wide(name);
  auto wide_value = win32::to_wide(value);
  if (wide_name && wide_value) ::SetEnvironmentVariableW(wide_name->c_str(), wide_value->c_str());
}

void unset_env(std::string_view name) {
  // A null value removes the variable, whereas an empty string would be passed on as a value.
  if (auto wide_name = win32::to_wide(name)) ::SetEnvironmentVariableW(wide_name->c_str(), nullptr);
}

std::map<std::string, std::string> current_environment() {
  std::map<std::string, std::string> out;
  wchar_t* block = ::GetEnvironmentStringsW();
  if (!block) return out;
  // The entries lie one after another, each ending in a null, and an empty entry ends the block.
  for (const wchar_t* entry = block; *entry; entry += std::wcslen(entry) + 1) {
    std::wstring_view text(entry);
    auto eq = text.find(L'=');
    // Entries such as "=C:=C:\folder" hold the current folder of each drive, not variables.
    if (eq == std::wstring_view::npos || eq == 0) continue;
    // Keys keep the case the system stores, so looking up "PATH" in this map misses "Path", which
    // get_env would find.
    out.emplace(win32::from_wide(text.substr(0, eq)), win32::from_wide(text.substr(eq + 1)));
  }
  ::FreeEnvironmentStringsW(block);
  return out;
}

char path_list_separator() { return ';'; }

std::vector<std::string> split_path_list(std::string_view value) { return windows::split_path_value(value); }

std::optional<std::filesystem::path> search_path(std::string_view name, std::string_view path_value) {
  if (name.size() > 32767) return std::nullopt;  // longer than any path the system opens
  auto wide_name = win32::to_wide(name);
  if (!wide_name) return std::nullopt;
  for (const std::string& folder : split_path_list(path_value)) {
    auto wide_folder = win32::to_wide(folder);
    if (!wide_folder) continue;
    // The name is tried as given, with no extension added. An absolute name replaces the folder in
    // this join.
    std::filesystem::path candidate = std::filesystem::path(*wide_folder) / *wide_name;
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

}  // namespace md::platform
