/*
 * Lets a page read the web-interface settings, taken from settings() at each call instead of being
 * captured at registration.
 */
#include "shell/gtk/interface_settings_operation.h"

#include "shell/interface_settings.h"

namespace md::shell::gtk {

void add_interface_settings_operation(PluginOperations& operations) {
  operations.add(kInterfaceSettingsOperation,
                 [](const PluginCall&) -> Result<json> { return interface_settings_json(settings()); });
}

}  // namespace md::shell::gtk
