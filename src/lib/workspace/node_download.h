#pragma once
// The studio's private Node.js: downloaded, checked, unpacked into the private folder, with tsx.
#include <string>

#include "shell/app_handle.h"
#include "util/result.h"

namespace md {

// Reports its steps on "nodejs-download-progress". Answers "Node.js is already cached" or
// "Node.js downloaded and installed successfully". One download runs at a time; a second call
// waits for the first and then finds its copy.
Result<std::string> download_nodejs(const shell::AppHandle& app);

}  // namespace md
