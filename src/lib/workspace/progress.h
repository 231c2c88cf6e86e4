#pragma once
// Progress events of the installation and the Node.js download.
#include <string>

#include "shell/app_handle.h"
#include "util/json.h"
#include "util/result.h"

namespace md {

struct ProgressPayload {
  std::string stage;
  float progress = 0;  // 0 to 100
  std::string message;
};

// The value is written in its shortest single-precision form (26.666668, not 26.666667938...);
// a value that is not finite is written as null.
ordered_json to_json(const ProgressPayload& payload);

Result<void> emit_progress(const shell::AppHandle& app, const std::string& event, const ProgressPayload& payload);
// "npm-install-progress" with the stage "install"; a lost event is ignored.
void emit_install_progress(const shell::AppHandle& app, float progress, const std::string& message);
// "nodejs-download-progress"; a lost event is ignored.
void emit_download_progress(const shell::AppHandle& app, const std::string& stage, float progress,
                            const std::string& message);

}  // namespace md
