/*
 * Exposes the updater and the process restart to the page as named plugin calls. Each handler
 * checks its arguments, calls the shared object and turns the result into JSON or a failure.
 * During a download, progress travels beside the call's own result, as events whose name contains
 * the channel id the page supplied.
 */
#include "shell/updater/updater_operations.h"

#include <cstdio>

namespace md::shell::updater {
namespace {

bool is_channel_id(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

ordered_json channel_message(const DownloadEvent& event) {
  switch (event.kind) {
    case DownloadEvent::Kind::started:
      // An unannounced size is sent as null, so the page can tell it from a size of 0.
      return {{"event", "Started"},
              {"data", {{"contentLength", event.content_length ? json(*event.content_length) : json(nullptr)}}}};
    case DownloadEvent::Kind::progress:
      return {{"event", "Progress"}, {"data", {{"chunkLength", event.chunk_length}}}};
    case DownloadEvent::Kind::finished:
      // Leaves the switch for the message below, which carries no data.
      break;
  }
  return {{"event", "Finished"}};
}

}  // namespace

std::string progress_channel_event(const std::string& channel) { return "updater://download/" + channel; }

void add_updater_operations(PluginOperations& ops, std::shared_ptr<Updater> updater, std::filesystem::path program) {
  // The handler holds its own share of the updater, so the updater lives at least as long as the
  // registered operation.
  ops.add("plugin:updater|check", [updater](const PluginCall&) -> Result<json> {
    auto offer = updater->check();
    if (!offer) return offer.failure();
    // Nothing newer is a successful null; a check that went wrong has already returned as a
    // failure.
    if (!*offer) return json(nullptr);
    const ReleaseEntry& release = (*offer)->release;
    return json{{"version", release.version},
                {"currentVersion", (*offer)->current_version},
                {"notes", release.notes},
                {"pubDate", release.pub_date}};
  });
  ops.add("plugin:updater|download_and_install", [updater, program](const PluginCall& call) -> Result<json> {
    std::string channel;
    // A missing or non-text channel leaves the id empty, which the next check refuses.
    if (call.args.is_object() && call.args.contains("channel") && call.args["channel"].is_string()) {
      channel = call.args["channel"].get<std::string>();
    }
    if (!is_channel_id(channel)) return fail("Missing progress channel 'channel' (letters, digits, '-' or '_')");
    if (program.empty()) return fail("The program's own file is not known");
    std::string event = progress_channel_event(channel);
    AppHandle app = call.app;
    // Capturing by reference works because the events are sent before this call returns, while
    // `app` and `event` still exist.
    auto installed = updater->download_and_install(program, [&](const DownloadEvent& e) {
      // The result is dropped on purpose: an event that cannot be delivered does not stop the
      // update. Without an app handle no events are sent.
      if (app) (void)emit_event(app, event, channel_message(e));
    });
    if (!installed) {
      std::fprintf(stderr, "Update failed: %s\n", installed.error().c_str());
      return installed.failure();
    }
    std::printf("✅ Update installed\n");
    std::fflush(stdout);
    return json(nullptr);
  });
}

// Null is returned only if restart() reports success; its failure goes to the page unchanged.
void add_restart_operation(PluginOperations& ops, std::shared_ptr<ProcessRestart> restart) {
  ops.add("plugin:process|restart", [restart](const PluginCall&) -> Result<json> {
    if (auto restarted = restart->restart(); !restarted) return restarted.failure();
    return json(nullptr);
  });
}

}  // namespace md::shell::updater
