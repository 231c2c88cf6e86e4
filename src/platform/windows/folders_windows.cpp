/*
 * Locates the user's profile, application data and temporary folders, and converts between paths
 * and UTF-8 text. The profile and application data folders come from an environment variable when
 * it is set and not empty, and otherwise from the shell's known folders. No value is remembered
 * between calls, so a changed variable takes effect at once.
 */
#include <shlobj.h>

#include "platform/environment.h"
#include "platform/folders.h"
#include "util/text.h"
#include "win32.h"

namespace md::platform {
namespace {

std::optional<std::filesystem::path> from_env(std::string_view name) {
  auto value = get_env_nonempty(name);
  if (!value) return std::nullopt;
  return path_from_text(*value);
}

std::optional<std::filesystem::path> known_folder(const KNOWNFOLDERID& id) {
  wchar_t* path = nullptr;
  std::optional<std::filesystem::path> out;
  // KF_FLAG_DONT_VERIFY returns the path without checking that the folder exists, so callers may
  // get one that is still to be created.
  if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path && *path) {
    out = std::filesystem::path(path);
  }
  ::CoTaskMemFree(path);
  return out;
}

}  // namespace

std::optional<std::filesystem::path> home_dir() {
  if (auto profile = from_env("USERPROFILE")) return profile;
  return known_folder(FOLDERID_Profile);
}

std::optional<std::filesystem::path> roaming_app_data_dir() {
  if (auto appdata = from_env("APPDATA")) return appdata;
  return known_folder(FOLDERID_RoamingAppData);
}

std::optional<std::filesystem::path> local_app_data_dir() {
  if (auto local = from_env("LOCALAPPDATA")) return local;
  return known_folder(FOLDERID_LocalAppData);
}

Result<std::filesystem::path> temp_dir() {
  // The user's own temporary folder (TMP, TEMP, else below the profile).
  wchar_t buffer[MAX_PATH + 2];
  DWORD n = ::GetTempPathW(MAX_PATH + 2, buffer);
  // On success n leaves out the null, so MAX_PATH + 1 is the longest result that fits; a larger n
  // is the size needed.
  if (n == 0 || n > MAX_PATH + 1) return win32::last_error();
  // The system ends the path with a backslash. The trimming below stops at three characters, so
  // that "C:\" stays a root and does not become "C:".
  std::wstring folder(buffer, n);
  while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  return std::filesystem::path(folder);
}

std::string path_text(const std::filesystem::path& path) { return win32::from_wide(path.native()); }

std::filesystem::path path_from_text(const std::string& text) {
  auto wide = win32::to_wide(text);
  if (wide) return std::filesystem::path(*wide);
  // The unchecked dereference relies on utf8_lossy returning valid UTF-8.
  return std::filesystem::path(*win32::to_wide(utf8_lossy(text)));
}

}  // namespace md::platform
