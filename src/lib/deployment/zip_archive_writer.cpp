/*
 * Builds a ZIP archive through libzip with two callback sources: Target puts the archive bytes
 * into an open descriptor, and FileEntrySource supplies one file's deflated data. create() opens
 * the descriptor, add_folder() and add_file() register entries, and finish() calls zip_close,
 * which pulls each file through its source and pushes the result through Target. The entries share
 * one compressor and its buffers in Shared, so Shared and Target must live until libzip has
 * released its sources. A read failure reaches libzip as a bare code, while its text waits in
 * Shared for finish().
 */
#include "lib/deployment/zip_archive_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "lib/deployment/entry_file.h"
#include "lib/deployment/raw_deflate.h"

namespace md {
namespace {

#ifdef _WIN32
constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_BINARY;
constexpr int kCreateMode = S_IREAD | S_IWRITE;
#else
// O_EXCL makes open fail when the path already exists, so an existing file is never overwritten;
// O_CLOEXEC keeps the descriptor out of programs started meanwhile.
constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
constexpr int kCreateMode = 0600;
#endif

// The Unix mode goes in the upper 16 bits of the external attributes: 0100755 is 0x81ED, giving
// 0x81ED0000, and a folder's 0040755 gives 0x41ED0000.
constexpr std::uint32_t kFileAttributes = (0100000u | 0755u) << 16;    // regular file, rwxr-xr-x
constexpr std::uint32_t kFolderAttributes = (0040000u | 0755u) << 16;  // directory, rwxr-xr-x

// The end-of-central-directory record of an archive without entries; libzip writes no file at
// all for an archive that stays empty.
constexpr char kEmptyArchive[22] = {'P', 'K', 5, 6};

std::string system_text(int error) { return std::generic_category().message(error); }

// Repeats write until the whole range is out, since one call may take only part of it: of 100
// bytes, a first write of 60 moves `data` on by 60 and leaves 40. On failure errno is still that
// of write, which failed() needs.
bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// The archive file as a libzip source that writes in place: no temporary copy.
struct ZipArchiveWriter::Target {
  int fd = -1;
  zip_error_t error;

  Target() { zip_error_init(&error); }
  ~Target() {
    zip_error_fini(&error);
    if (fd >= 0) ::close(fd);
  }

  // Must run straight after the failed system call, because it picks up errno; the -1 tells libzip
  // that the callback failed.
  zip_int64_t failed(int zip_code) {
    zip_error_set(&error, zip_code, errno);
    return -1;
  }

  static zip_int64_t callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto& t = *static_cast<Target*>(self);
    switch (command) {
      case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_WRITABLE;
      // libzip takes ZIP_ER_READ with ENOENT to mean that the file does not exist, which
      // ZIP_CREATE accepts; another error here would make the open fail.
      case ZIP_SOURCE_STAT:  // there is no archive to read yet
        zip_error_set(&t.error, ZIP_ER_READ, ENOENT);
        return -1;
      // Nothing to do for these: the descriptor stays open until the destructor, written bytes are
      // already in place at commit, and Target belongs to the writer, not to libzip.
      case ZIP_SOURCE_OPEN:
      case ZIP_SOURCE_READ:
      case ZIP_SOURCE_CLOSE:
      case ZIP_SOURCE_SEEK:
      case ZIP_SOURCE_TELL:
      case ZIP_SOURCE_COMMIT_WRITE:
      case ZIP_SOURCE_ROLLBACK_WRITE:
      case ZIP_SOURCE_FREE:
        return 0;
      case ZIP_SOURCE_BEGIN_WRITE:
        if (::ftruncate(t.fd, 0) != 0 || ::lseek(t.fd, 0, SEEK_SET) < 0) return t.failed(ZIP_ER_WRITE);
        return 0;
      case ZIP_SOURCE_WRITE:
        if (!write_all(t.fd, static_cast<const char*>(data), length)) return t.failed(ZIP_ER_WRITE);
        return static_cast<zip_int64_t>(length);
      case ZIP_SOURCE_SEEK_WRITE: {
        auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &t.error);
        if (!args) return -1;
        if (::lseek(t.fd, args->offset, args->whence) < 0) return t.failed(ZIP_ER_SEEK);
        return 0;
      }
      case ZIP_SOURCE_TELL_WRITE: {
        auto at = ::lseek(t.fd, 0, SEEK_CUR);
        if (at < 0) return t.failed(ZIP_ER_TELL);
        return at;
      }
      case ZIP_SOURCE_REMOVE:  // every entry is gone: an archive without entries remains
        if (::ftruncate(t.fd, 0) != 0 || ::lseek(t.fd, 0, SEEK_SET) < 0 ||
            !write_all(t.fd, kEmptyArchive, sizeof kEmptyArchive)) {
          return t.failed(ZIP_ER_WRITE);
        }
        return 0;
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&t.error, data, length);
      default:
        zip_error_set(&t.error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }
};

// What the file entries of one archive share: the compressor, buffers that are reused from entry
// to entry, and the first failure met while reading.
struct ZipArchiveWriter::Shared {
  RawDeflater deflater{6};
  std::string content;
  DeflatedData deflated;
  std::optional<std::string> first_failure;
};

namespace {

// One file's entry. libzip asks for its sizes and checksum before it copies the data (and again
// after), so the file is read and deflated at the first question. libzip writes one entry at a
// time: the buffers are lent to the entry being written and handed back when libzip closes it.
struct FileEntrySource {
  std::filesystem::path path;
  ZipArchiveWriter::Shared* shared = nullptr;
  std::optional<DeflatedData> deflated;  // while lent
  std::optional<zip_stat_t> stat;        // once read
  std::size_t offset = 0;
  zip_error_t error;

  // Reads and deflates the file, then keeps the result and its sizes in this entry. The output
  // buffer is moved out of Shared meanwhile; on failure it goes back for the next entry to reuse.
  bool load() {
    std::string& content = shared->content;
    DeflatedData packed = std::move(shared->deflated);
    auto done = read_entry_file(path, content);
    if (done) {
      if (auto compressed = shared->deflater.deflate(content, packed); !compressed) {
        done = fail("Zip write error: " + compressed.error());
      }
    }
    if (!done) {
      shared->deflated = std::move(packed);
      if (!shared->first_failure) shared->first_failure = done.error();
      zip_error_set(&error, ZIP_ER_READ, 0);
      return false;
    }
    stat.emplace();
    zip_stat_init(&*stat);
    // libzip uses only the fields flagged here. Naming deflate as the source's method makes it
    // copy the bytes as they come, so size and crc must describe the unpacked content and
    // comp_size the packed bytes.
    stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
    stat->size = content.size();
    stat->comp_size = packed.size;
    stat->comp_method = ZIP_CM_DEFLATE;
    stat->crc = packed.crc32;
    deflated = std::move(packed);
    return true;
  }

  void hand_back() {
    if (deflated) shared->deflated = std::move(*deflated);
    deflated.reset();
  }

  static zip_int64_t callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* s = static_cast<FileEntrySource*>(self);
    switch (command) {
      case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_READABLE;
      case ZIP_SOURCE_STAT: {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &s->error);
        if (!st || (!s->stat && !s->load())) return -1;
        *st = *s->stat;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_OPEN:
        // After a close the data has been handed back, so opening the entry again reads and
        // deflates the file anew.
        if (!s->deflated && !s->load()) return -1;
        s->offset = 0;
        return 0;
      case ZIP_SOURCE_READ: {
        // Copies what is left, up to `length`, and 0 marks the end: with size 10000 and requests
        // of 8192 the reads give 8192, 1808 and 0.
        std::size_t n = std::min<std::size_t>(length, s->deflated->size - s->offset);
        std::memcpy(data, s->deflated->bytes.data() + s->offset, n);
        s->offset += n;
        return static_cast<zip_int64_t>(n);
      }
      case ZIP_SOURCE_CLOSE:
        s->hand_back();
        return 0;
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s->error, data, length);
      case ZIP_SOURCE_FREE:
        s->hand_back();
        zip_error_fini(&s->error);
        delete s;
        return 0;
      default:
        zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }
};

}  // namespace

// Packs the fields into bit groups: 2024-03-15 13:45:31 gives time 13<<11 | 45<<5 | 15 = 0x6DAF
// and date 44<<9 | 3<<5 | 15 = 0x586F. Years outside the range are clamped, because the year since
// 1980 has only seven bits.
DosDateTime dos_date_time_utc(std::time_t when) {
  std::tm t{};
#ifdef _WIN32
  gmtime_s(&t, &when);
#else
  gmtime_r(&when, &t);
#endif
  if (t.tm_year < 80) return {0, (1 << 5) | 1};                                 // 1980-01-01 00:00:00
  if (t.tm_year > 207) return {(23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31};  // 2107-12-31 23:59:58
  DosDateTime out;
  out.time = static_cast<std::uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
  out.date = static_cast<std::uint16_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
  return out;
}

Result<std::unique_ptr<ZipArchiveWriter>> ZipArchiveWriter::create(const std::filesystem::path& path,
                                                                   DosDateTime stamp) {
  std::unique_ptr<ZipArchiveWriter> writer(new ZipArchiveWriter());
  writer->stamp_ = stamp;
  writer->shared_ = std::make_unique<Shared>();
  writer->target_ = std::make_unique<Target>();
  writer->target_->fd = ::open(path.c_str(), kCreateFlags, kCreateMode);
  if (writer->target_->fd < 0) return fail("Failed to create zip file: " + system_text(errno));

  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_function_create(&Target::callback, writer->target_.get(), &error);
  if (source) {
    writer->archive_ = zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &error);
    // libzip takes the source over only when the open succeeds; otherwise it is still ours to
    // free.
    if (!writer->archive_) zip_source_free(source);
  }
  if (!writer->archive_) {
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return fail("Failed to create zip file: " + text);
  }
  zip_error_fini(&error);
  return writer;
}

ZipArchiveWriter::~ZipArchiveWriter() {
  // Runs before the members are destroyed, which matters: discarding frees the entry sources, and
  // they still reach into Shared.
  if (archive_) zip_discard(archive_);
}

Result<void> ZipArchiveWriter::set_entry_options(std::int64_t index, bool folder) {
  auto i = static_cast<zip_uint64_t>(index);
  // A file's data arrives deflated at level 6 (see FileEntrySource) and is copied as it is.
  bool ok = (!folder || zip_set_file_compression(archive_, i, ZIP_CM_STORE, 0) == 0) &&
            zip_file_set_external_attributes(archive_, i, 0, ZIP_OPSYS_UNIX,
                                             folder ? kFolderAttributes : kFileAttributes) == 0 &&
            zip_file_set_dostime(archive_, i, stamp_.time, stamp_.date, 0) == 0;
  if (!ok) return fail(zip_strerror(archive_));
  return {};
}

Result<void> ZipArchiveWriter::add_folder(const std::string& name) {
  zip_int64_t index = zip_dir_add(archive_, name.c_str(), ZIP_FL_ENC_UTF_8);
  if (index < 0) return fail(std::string("Zip directory error: ") + zip_strerror(archive_));
  if (auto set = set_entry_options(index, true); !set) return fail("Zip directory error: " + set.error());
  return {};
}

// Only registers the file; it is not opened here, so a missing one shows up in finish(). The entry
// is ours until zip_source_function succeeds, then the source's, and the source is the archive's
// once zip_file_add succeeds.
Result<void> ZipArchiveWriter::add_file(const std::string& name, const std::filesystem::path& source) {
  auto* entry = new FileEntrySource{source, shared_.get()};
  zip_error_init(&entry->error);
  zip_source_t* data = zip_source_function(archive_, &FileEntrySource::callback, entry);
  if (!data) {
    zip_error_fini(&entry->error);
    delete entry;
    return fail(std::string("Failed to start zip file entry: ") + zip_strerror(archive_));
  }
  zip_int64_t index = zip_file_add(archive_, name.c_str(), data, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(data);  // frees the entry too
    return fail(std::string("Failed to start zip file entry: ") + zip_strerror(archive_));
  }
  if (auto set = set_entry_options(index, false); !set) return fail("Failed to start zip file entry: " + set.error());
  return {};
}

// A successful zip_close frees the archive, so the pointer is cleared to keep the destructor from
// discarding it again, and no entry can be added afterwards. After a failure the archive still
// exists and the destructor discards it.
Result<void> ZipArchiveWriter::finish() {
  if (zip_close(archive_) == 0) {
    archive_ = nullptr;
    return {};
  }
  if (shared_->first_failure) return fail(*shared_->first_failure);
  return fail(std::string("Zip finish error: ") + zip_strerror(archive_));
}

}  // namespace md
