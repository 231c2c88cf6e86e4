/*
 * Provides a uniquely named folder that is deleted with its owner, and moves finished entries out
 * of it by rename. The order is create, fill path(), move_into_place, then let the object end,
 * which removes whatever is left.
 */
#include "lib/workspace/staging_folder.h"

#include <system_error>
#include <vector>

#include "platform/random.h"

namespace md {
namespace fs = std::filesystem;

Result<StagingFolder> StagingFolder::create(const fs::path& parent, const std::string& prefix) {
  fs::path path = parent / (prefix + platform::uuid_v4());
  std::error_code ec;
  // create_directory answers false with no error when the folder already exists, so both cases
  // fail and a folder is never taken over.
  if (!fs::create_directory(path, ec)) {
    return fail("Failed to create staging folder: " + (ec ? ec.message() : std::string("it already exists")));
  }
  return StagingFolder(path);
}

// A moved-from path need not be empty, so it is cleared here; otherwise both destructors could
// remove the same folder.
StagingFolder::StagingFolder(StagingFolder&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }

StagingFolder::~StagingFolder() {
  if (path_.empty()) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
}

Result<void> move_into_place(const fs::path& staging, const fs::path& target) {
  std::error_code ec;
  std::vector<fs::path> entries;
  // The listing is completed before the first rename, because moving entries out would change the
  // folder while it is being read.
  for (fs::directory_iterator it(staging, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
  if (ec) return fail("Failed to move Node.js into place: " + ec.message());

  for (const fs::path& entry : entries) {
    fs::path destination = target / entry.filename();
    // An older entry of the same name is set aside first and removed once the new one is in place.
    fs::path old;
    if (fs::exists(fs::symlink_status(destination, ec))) {
      // The old entry waits beside the target, not inside it: "bin" becomes "bin.replaced-" plus a
      // fresh id in the parent folder.
      old = target.parent_path() / (entry.filename().string() + ".replaced-" + platform::uuid_v4());
      fs::rename(destination, old, ec);
      if (ec) return fail("Failed to move Node.js into place: " + ec.message());
    }
    fs::rename(entry, destination, ec);
    if (ec) {
      std::error_code restore;
      // Puts back the entry at hand only; those moved in earlier rounds stay. The separate error
      // code keeps the rename's own error for the message.
      if (!old.empty()) fs::rename(old, destination, restore);
      return fail("Failed to move Node.js into place: " + ec.message());
    }
    if (!old.empty()) fs::remove_all(old, ec);
  }
  return {};
}

}  // namespace md
