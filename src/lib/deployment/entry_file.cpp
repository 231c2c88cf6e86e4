/*
 * Opens a file for the archive and checks or reads it, with the system's own message in open and
 * read failures. Both public functions start with open_as_file, which refuses folders and reports
 * the size. The size limit is tested in both, so a file that grows after the check still fails
 * when it is read.
 */
#include "lib/deployment/entry_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace md {
namespace {

#ifdef _WIN32
constexpr int kReadFlags = O_RDONLY | O_BINARY;
#else
// Non-blocking, so that a named pipe in the project never stalls the packing.
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
#endif

// The largest size that a ZIP entry's 32-bit size fields can hold, one byte below 4 GiB.
constexpr std::uint64_t kLargestEntry = 0xFFFFFFFFu;

std::string system_text(int error) { return std::generic_category().message(error); }

// A descriptor that closes itself.
struct OpenFile {
  int fd = -1;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

// The caller owns `file`, so the descriptor stays open for reading after this returns and is
// closed on every path out of the caller.
Result<std::uint64_t> open_as_file(const std::filesystem::path& path, OpenFile& file) {
  file.fd = ::open(path.c_str(), kReadFlags);
  if (file.fd < 0) return fail("File open error: " + system_text(errno));
  struct stat st{};
  if (::fstat(file.fd, &st) != 0) return fail("File open error: " + system_text(errno));
  // Opening a folder read-only can succeed, so it has to be turned away here.
  if (S_ISDIR(st.st_mode)) return fail("File open error: " + system_text(EISDIR));
  return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace

Result<void> check_entry_file(const std::filesystem::path& path) {
  OpenFile file;
  auto size = open_as_file(path, file);
  if (!size) return size.failure();
  if (*size > kLargestEntry) return fail("Zip write error: Large file option has not been set");
  return {};
}

Result<void> read_entry_file(const std::filesystem::path& path, std::string& content) {
  OpenFile file;
  auto size = open_as_file(path, file);
  if (!size) return size.failure();
  content.clear();
  // The reported size only reserves memory; the loop reads until the end of the file.
  content.reserve(static_cast<std::size_t>(*size));
  char buffer[64 * 1024];
  while (true) {
    ssize_t n = ::read(file.fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      // A signal interrupted the read before any data came, so it is tried again.
      if (errno == EINTR) continue;
      return fail("File read error: " + system_text(errno));
    }
    content.append(buffer, static_cast<std::size_t>(n));
  }
  if (content.size() > kLargestEntry) return fail("Zip write error: Large file option has not been set");
  return {};
}

}  // namespace md
