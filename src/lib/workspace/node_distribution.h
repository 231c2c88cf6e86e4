#pragma once
// The Node.js release the studio downloads as its private copy, and where it is published.
#include <string>

namespace md {

inline constexpr const char* kPrivateNodeVersion = "v20.11.0";

// node-v20.11.0-win-x64.zip on Windows, node-v20.11.0-linux-x64.tar.xz on Linux.
std::string node_archive_name();
// <distribution base>/<version>/<archive>; the base is a setting.
std::string node_archive_url();
// The SHASUMS256.txt of the same release folder.
std::string node_checksums_url();

}  // namespace md
