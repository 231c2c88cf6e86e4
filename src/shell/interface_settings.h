#pragma once
// The web-interface section of the settings record, as the page reads it once at start through
// the shell operation `plugin:interface|settings`.
#include "shell/plugin_operations.h"
#include "shell/settings.h"
#include "util/json.h"

namespace md::shell {

inline constexpr const char* kInterfaceSettingsOperation = "plugin:interface|settings";

// {mcpRegistryUrl, textToSpeechBaseUrl, analyticsKey, analyticsHost, documentationUrl, supportEmail,
//  footerText, releasePageUrl, releaseApiUrl, importExampleBaseUrl, and the outside pages the
//  settings page links to: tutorialsUrl ... modelListUrl, textToSpeechKeyPageUrl}
json interface_settings_json(const Settings& settings);

// Adds plugin:interface|settings, answered from the process's settings record.
void add_interface_settings_operation(PluginOperations& operations);

}  // namespace md::shell
