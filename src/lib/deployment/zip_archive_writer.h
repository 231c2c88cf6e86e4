#pragma once
// A ZIP archive written with libzip straight into a file of its own: folders stored, files
// deflated at level 6, Unix mode 0755 with the file-type bits and Unix as the host system, one
// MS-DOS date and time for every entry, no large-file extension.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "util/result.h"

struct zip;

namespace md {

struct DosDateTime {
  std::uint16_t time = 0;
  std::uint16_t date = 0;
};

// The UTC date and time of `when` in the MS-DOS form (two-second steps, 1980 to 2107).
DosDateTime dos_date_time_utc(std::time_t when);

class ZipArchiveWriter {
 public:
  // Creates the file exclusively (mode 0600 where modes exist): "Failed to create zip file: {}".
  static Result<std::unique_ptr<ZipArchiveWriter>> create(const std::filesystem::path& path, DosDateTime stamp);
  ~ZipArchiveWriter();  // an unfinished archive is left as far as it was written

  ZipArchiveWriter(const ZipArchiveWriter&) = delete;
  ZipArchiveWriter& operator=(const ZipArchiveWriter&) = delete;

  // `name` ends in "/". Failure: "Zip directory error: {}".
  Result<void> add_folder(const std::string& name);
  // The file is read whole and deflated when the archive is written out, one file at a time, so
  // memory holds at most one file. Failure: "Failed to start zip file entry: {}".
  Result<void> add_file(const std::string& name, const std::filesystem::path& source);
  // Writes the entries and the central directory. Failure: the first file's read failure
  // ("File open error: {}", "File read error: {}"), else "Zip finish error: {}".
  Result<void> finish();

  struct Target;
  struct Shared;

 private:
  ZipArchiveWriter() = default;
  Result<void> set_entry_options(std::int64_t index, bool folder);

  std::unique_ptr<Target> target_;
  std::unique_ptr<Shared> shared_;
  ::zip* archive_ = nullptr;
  DosDateTime stamp_;
};

}  // namespace md
