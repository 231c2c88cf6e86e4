/*
 * Packs a project folder into a ZIP file in the temporary folder and later deletes such files.
 * Packing creates the writer, lets pack_tree walk the project, then finishes the archive; the
 * first failure ends the work and is returned. Each entry meets the exclusion list first, then,
 * unless it is a folder, the link test and the file check before the writer gets it. Removal
 * recognises an archive by its name and folder, so both functions must agree on the prefix, the
 * ending and the place.
 */
#include "lib/deployment/deployment_package.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string_view>

#include "lib/deployment/entry_file.h"
#include "lib/deployment/zip_archive_writer.h"
#include "platform/folders.h"
#include "platform/random.h"
#include "util/text.h"

namespace md {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 8> kExcludedPaths = {
    "node_modules", "dist", ".next", "src/widgets/node_modules", "src/widgets/out", "src/widgets/.next", ".git", ".env",
};

// The entry's path below the project, components joined by "/".
std::string relative_text(const fs::path& entry, const fs::path& project) {
  // The walk builds its paths on the project path, so cutting off that many characters leaves the
  // rest: "/home/p/src/a.ts" under "/home/p" leaves "/src/a.ts", and dropping the root part gives
  // "src/a.ts". The project itself gives an empty text.
  auto rest = entry.native().substr(std::min(project.native().size(), entry.native().size()));
  std::vector<std::string> parts;
  for (const auto& part : fs::path(rest)) {
    std::string text = platform::path_text(part);
    if (!text.empty() && text != "/" && text != "\\") parts.push_back(text);
  }
  return join(parts, "/");
}

// Comparing components rather than characters keeps "/a/proj2" out of "/a/proj". A folder lies
// within itself.
bool lies_within(const fs::path& path, const fs::path& folder) {
  auto [end, _] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return end == folder.end();
}

// A link is read through, unless what it finally names lies outside the project: such a file
// may be private to the user and is never packed.
bool links_outside(const fs::path& link, const fs::path& real_project) {
  std::error_code ec;
  fs::path target = fs::canonical(link, ec);
  // A link that cannot be resolved counts as not outside; check_entry_file then fails to open it,
  // which ends the packing with an error.
  return !ec && !lies_within(target, real_project);
}

Result<void> walk_error(const std::error_code& ec) { return fail("Directory walk error: " + ec.message()); }

Result<void> pack_tree(const fs::path& project, ZipArchiveWriter& writer) {
  std::error_code ec;
  // Link targets are compared in canonical form, so the project must be too; otherwise, in a
  // project reached through a link, its inner links would seem to lead outside.
  fs::path real_project = fs::canonical(project, ec);
  if (ec) real_project = fs::absolute(project);

  fs::recursive_directory_iterator it(project, ec);
  if (ec) return walk_error(ec);
  // A failed step ends the iteration and leaves its error in `ec`.
  for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::string relative = relative_text(it->path(), project);
    if (relative.empty()) continue;
    // The link itself is examined, not its target, so a link to a folder is not taken for a folder
    // here and the walk does not descend into it.
    fs::file_type type = it->symlink_status(ec).type();
    if (ec) return walk_error(ec);
    bool folder = type == fs::file_type::directory;
    if (is_excluded_from_deployment(relative)) {
      // Without this the walk would still visit everything below an excluded folder, only to
      // reject each entry.
      if (folder) it.disable_recursion_pending();
      continue;
    }
    if (folder) {
      if (auto added = writer.add_folder(relative + "/"); !added) return added;
      continue;
    }
    if (type == fs::file_type::symlink && links_outside(it->path(), real_project)) {
      std::printf("Deployment package: left out %s, a link to a file outside the project\n", relative.c_str());
      std::fflush(stdout);
      continue;
    }
    if (auto usable = check_entry_file(it->path()); !usable) return usable.failure();
    if (auto added = writer.add_file(relative, it->path()); !added) return added;
  }
  if (ec) return walk_error(ec);
  return {};
}

}  // namespace

bool is_excluded_from_deployment(const std::string& relative_path) {
  // "dist" matches "dist" and "dist/a.js", but neither "distance.ts" nor "src/dist".
  return std::any_of(kExcludedPaths.begin(), kExcludedPaths.end(), [&](std::string_view pattern) {
    return relative_path == pattern ||
           (starts_with(relative_path, pattern) && relative_path.size() > pattern.size() &&
            relative_path[pattern.size()] == '/');
  });
}

Result<std::string> prepare_deployment_package(const std::string& project_path) {
  fs::path project = platform::path_from_text(project_path);
  std::error_code ec;
  fs::file_status status = fs::status(project, ec);
  if (ec) return fail("Project path does not exist");

  auto temp = platform::temp_dir();
  if (!temp) return fail("Failed to create zip file: " + temp.error());
  fs::path archive = *temp / ("zandor_deploy_" + platform::uuid_v4() + ".zip");
  auto writer = ZipArchiveWriter::create(archive, dos_date_time_utc(std::time(nullptr)));
  if (!writer) return writer.failure();

  // A file rather than a folder gives an archive without entries.
  if (fs::is_directory(status)) {
    if (auto packed = pack_tree(project, **writer); !packed) return packed.failure();
  }
  if (auto finished = (*writer)->finish(); !finished) return finished.failure();
  return platform::path_text(archive);
}

Result<void> remove_deployment_package(const std::string& package_path) {
  fs::path archive = platform::path_from_text(package_path);
  auto temp = platform::temp_dir();
  if (!temp) return fail(temp.error());
  std::string name = platform::path_text(archive.filename());
  bool is_package = starts_with(name, "zandor_deploy_") && name.size() > 4 && name.substr(name.size() - 4) == ".zip";
  std::error_code ec;
  // The folders are compared by identity, not by text, so another spelling of the temporary folder
  // is accepted. If the comparison fails, the result is false and the path is refused.
  if (!is_package || !fs::equivalent(archive.parent_path(), *temp, ec)) {
    return fail("Not a deployment package: " + quoted_excerpt(package_path));
  }
  // Links are not followed, so a link or folder bearing a package's name is refused, and a missing
  // file gets the same answer.
  if (fs::symlink_status(archive, ec).type() != fs::file_type::regular) return fail("Not a deployment package: " + quoted_excerpt(package_path));
  // A false result without an error means the file vanished after the test above; that counts as a
  // failure too.
  if (!fs::remove(archive, ec) || ec) return fail("Failed to remove deployment package: " + ec.message());
  return {};
}

}  // namespace md
