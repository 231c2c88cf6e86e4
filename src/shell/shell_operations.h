#pragma once
// The shell operations of the desktop that need no window: opening URLs, reading files the file
// scope allows, and the page's credential store.
#include <string>

#include "shell/plugin_operations.h"

namespace md::shell {

// Opening URLs with the system's handler: opener|open_url and shell|open.
void add_opener_operations(PluginOperations& operations);
// Reading files the file scope allows: fs|read_file (bytes) and fs|read_text_file (text).
void add_file_operations(PluginOperations& operations);

// The protected credential store for the page's secrets: get_all, set, delete, clear.
void add_credential_operations(PluginOperations& operations, const std::string& app_identifier);

}  // namespace md::shell
