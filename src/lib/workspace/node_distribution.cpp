/*
 * Builds the archive name and both download addresses from the pinned version and the base in the
 * settings; no request is made here.
 */
#include "lib/workspace/node_distribution.h"

#include "shell/settings.h"

namespace md {
namespace {

std::string release_folder_url() {
  // Trailing slashes go first: a base ending in "dist//" gives "dist/v20.11.0/".
  std::string base = shell::settings().nodejs_dist_base_url;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/" + kPrivateNodeVersion + "/";
}

}  // namespace

std::string node_archive_name() {
#ifdef _WIN32
  return std::string("node-") + kPrivateNodeVersion + "-win-x64.zip";
#else
  return std::string("node-") + kPrivateNodeVersion + "-linux-x64.tar.xz";
#endif
}

std::string node_archive_url() { return release_folder_url() + node_archive_name(); }

std::string node_checksums_url() { return release_folder_url() + "SHASUMS256.txt"; }

}  // namespace md
