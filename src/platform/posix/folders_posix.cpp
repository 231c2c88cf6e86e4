/*
 * Finds the user's folders from environment variables, with the home folder as the base of the
 * later fallbacks. Variables that are set but empty count as unset. The temporary folder is the
 * one place that is created and checked here; the other paths are returned without a look at the
 * disk.
 */
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/environment.h"
#include "platform/folders.h"
#include "posix_error.h"
#include "util/text.h"

namespace md::platform {
namespace {

// A relative value is treated as unset: with XDG_CONFIG_HOME=conf and home /home/user the result
// is /home/user/.config.
std::optional<std::filesystem::path> absolute_from_env(std::string_view name) {
  auto value = get_env_nonempty(name);
  if (!value) return std::nullopt;
  std::filesystem::path p(*value);
  if (!p.is_absolute()) return std::nullopt;
  return p;
}

}  // namespace

std::optional<std::filesystem::path> home_dir() {
  if (auto profile = get_env_nonempty("USERPROFILE")) return std::filesystem::path(*profile);
  if (auto home = get_env_nonempty("HOME")) return std::filesystem::path(*home);
  // The record belongs to the C library and may be overwritten by a later lookup, so the path is
  // copied at once.
  struct passwd* pw = ::getpwuid(::getuid());
  if (pw && pw->pw_dir && *pw->pw_dir) return std::filesystem::path(pw->pw_dir);
  return std::nullopt;
}

std::optional<std::filesystem::path> roaming_app_data_dir() {
  if (auto appdata = get_env_nonempty("APPDATA")) return std::filesystem::path(*appdata);
  if (auto xdg = absolute_from_env("XDG_CONFIG_HOME")) return xdg;
  auto home = home_dir();
  if (!home) return std::nullopt;
  return *home / ".config";
}

std::optional<std::filesystem::path> local_app_data_dir() {
  if (auto local = get_env_nonempty("LOCALAPPDATA")) return std::filesystem::path(*local);
  if (auto xdg = absolute_from_env("XDG_DATA_HOME")) return xdg;
  auto home = home_dir();
  if (!home) return std::nullopt;
  return *home / ".local" / "share";
}

Result<std::filesystem::path> temp_dir() {
  if (auto tmpdir = get_env_nonempty("TMPDIR")) return std::filesystem::path(*tmpdir);
  // A folder of this user's own under /tmp, so that files kept there are not shared.
  uid_t uid = ::getuid();
  std::filesystem::path folder = "/tmp/user-tmp-" + std::to_string(uid);
  // An existing folder is fine at this point, since an earlier run may have made it; the checks
  // below decide whether it can be used.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return fail("Failed to create temporary folder " + folder.string() + ": " + errno_text(errno));
  }
  struct stat st{};
  // lstat does not follow links, so a link placed under this name fails the directory test even
  // when it points to a proper folder.
  if (::lstat(folder.c_str(), &st) != 0) return fail(errno_text(errno));
  // The mask covers the group and other bits: 0700 & 0077 is 0 and passes, while 0755 & 0077 is
  // 0055 and fails.
  if (!S_ISDIR(st.st_mode) || st.st_uid != uid || (st.st_mode & 0077) != 0) {
    return fail("Temporary folder " + folder.string() + " is not a private folder of this user");
  }
  return folder;
}

// Replacement loses the original bytes, so the text of a name that is not valid UTF-8 does not
// lead back to that file.
std::string path_text(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

std::filesystem::path path_from_text(const std::string& text) { return std::filesystem::path(text); }

}  // namespace md::platform
