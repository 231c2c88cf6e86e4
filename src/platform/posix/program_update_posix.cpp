/*
 * Replaces the running program's file with a downloaded update by a rename within one folder. The
 * path read from /proc/self/exe says where the program lies, an empty file with a random name is
 * created beside it for the download, and the filled file finally takes over the program's
 * permission bits and then its name.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/program_update.h"
#include "platform/random.h"

namespace md::platform {
namespace fs = std::filesystem;

Result<fs::path> current_program_path() {
  std::error_code ec;
  fs::path path = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return fail("The program's own file cannot be found: " + ec.message());
  return path;
}

Result<fs::path> create_update_download_file(const fs::path& program, std::string_view) {
  fs::path path = program.parent_path() / ("." + program.filename().string() + ".update-" + uuid_v4());
  // O_EXCL makes the call fail when the name already exists, so a file or link already there is
  // never opened.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return fail("The update cannot be written beside the program: " + std::string(std::strerror(errno)));
  ::close(fd);
  return path;
}

Result<void> install_verified_update(const fs::path& download, const fs::path& program, const std::string&) {
  struct stat program_stat {};
  if (::stat(program.c_str(), &program_stat) != 0) {
    return fail("The program file cannot be read: " + std::string(std::strerror(errno)));
  }
  int fd = ::open(download.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail("The update cannot be opened: " + std::string(std::strerror(errno)));
  // Mode and contents are settled before the rename, so the program's name never leads to a file
  // that still has the download's 0600 mode.
  bool ok = ::fchmod(fd, program_stat.st_mode & 07777) == 0 && ::fsync(fd) == 0;
  // Saved at once because close may overwrite errno.
  int error = errno;
  ::close(fd);
  if (!ok) return fail("The update cannot be prepared: " + std::string(std::strerror(error)));
  if (::rename(download.c_str(), program.c_str()) != 0) {
    return fail("The program file cannot be replaced: " + std::string(std::strerror(errno)));
  }
  return {};
}

}  // namespace md::platform
