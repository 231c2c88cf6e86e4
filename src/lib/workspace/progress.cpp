/*
 * Builds the ordered JSON of a progress payload and sends it as a named event. emit_progress
 * reports a missing handle or an exception as a failed Result; the two wrappers drop that Result,
 * so a lost event cannot stop the work it tells of.
 */
#include "lib/workspace/progress.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace md {
namespace {

json progress_number(float value) {
  if (!std::isfinite(value)) return nullptr;
  char text[64];
  // Without a precision, to_chars picks the shortest digits that read back as the same float: 0.1f
  // becomes "0.1" and then the double 0.1, where a plain widening would give 0.10000000149. It
  // writes no terminator, so one byte is held back for it.
  auto written = std::to_chars(text, text + sizeof text - 1, value);
  *written.ptr = '\0';
  return std::strtod(text, nullptr);
}

}  // namespace

ordered_json to_json(const ProgressPayload& payload) {
  ordered_json out;
  out["stage"] = payload.stage;
  out["progress"] = progress_number(payload.progress);
  out["message"] = payload.message;
  return out;
}

Result<void> emit_progress(const shell::AppHandle& app, const std::string& event, const ProgressPayload& payload) {
  if (!app) return fail("No application handle");
  try {
    return shell::emit_event(app, event, to_json(payload));
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

void emit_install_progress(const shell::AppHandle& app, float progress, const std::string& message) {
  (void)emit_progress(app, "npm-install-progress", ProgressPayload{"install", progress, message});
}

void emit_download_progress(const shell::AppHandle& app, const std::string& stage, float progress,
                            const std::string& message) {
  (void)emit_progress(app, "nodejs-download-progress", ProgressPayload{stage, progress, message});
}

}  // namespace md
