#pragma once
// The updater and process-restart operations that the page reaches as plugin calls.
#include <filesystem>
#include <memory>

#include "shell/plugin_operations.h"
#include "shell/process_restart.h"
#include "shell/updater/updater.h"

namespace md::shell::updater {

// The event name that carries a download's progress to the page's channel `channel`.
std::string progress_channel_event(const std::string& channel);

// plugin:updater|check: the offered update ({version, currentVersion, notes, pubDate}) or null.
// plugin:updater|download_and_install {channel}: installs it over `program`, sending "Started"
// ({contentLength}), "Progress" ({chunkLength}) and "Finished" to the channel.
void add_updater_operations(PluginOperations& operations, std::shared_ptr<Updater> updater,
                            std::filesystem::path program);

// plugin:process|restart.
void add_restart_operation(PluginOperations& operations, std::shared_ptr<ProcessRestart> restart);

}  // namespace md::shell::updater
