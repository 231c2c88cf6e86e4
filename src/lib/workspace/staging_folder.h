#pragma once
// Unpacking into a folder of its own first, so that a half-finished unpacking is never found.
#include <filesystem>

#include "util/result.h"

namespace md {

// A fresh, empty folder inside `parent`; it is removed, with what it holds, when the object ends.
class StagingFolder {
 public:
  static Result<StagingFolder> create(const std::filesystem::path& parent, const std::string& prefix);
  StagingFolder(StagingFolder&& other) noexcept;
  StagingFolder& operator=(StagingFolder&&) = delete;
  ~StagingFolder();
  const std::filesystem::path& path() const { return path_; }

 private:
  explicit StagingFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

// Moves every entry directly inside `staging` into `target` under the same name; an entry of that
// name already in `target` is replaced. Both folders must be on one file system.
Result<void> move_into_place(const std::filesystem::path& staging, const std::filesystem::path& target);

}  // namespace md
