#pragma once
#include "shell/gtk/plugin_operations.h"

namespace md::shell::gtk {

// plugin:interface|settings: the settings record's web-interface section.
void add_interface_settings_operation(PluginOperations& operations);

}  // namespace md::shell::gtk
