#pragma once
// The release manifest the updater fetches: the newest version, its notes and date, and per
// platform the artifact's address and minisign signature.
#include <string>
#include <string_view>

#include "util/result.h"

namespace md::shell::updater {

// The manifest's key for the platform this program was built for.
std::string_view this_platform_key();  // "linux-x86_64" or "windows-x86_64"

struct ReleaseEntry {
  std::string version;
  std::string notes;
  std::string pub_date;
  std::string url;        // the artifact for the requested platform
  std::string signature;  // base64 of its minisign signature file
};

// Reads the manifest text and picks the entry of `platform`.
Result<ReleaseEntry> read_release_manifest(std::string_view text, std::string_view platform);

// Orders "major.minor.patch" versions (one leading "v" dropped, missing parts 0, each part read
// by its leading digits); with equal numbers a pre-release ("-" suffix) comes before the release.
int compare_versions(std::string_view a, std::string_view b);

}  // namespace md::shell::updater
