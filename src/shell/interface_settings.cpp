#include "shell/interface_settings.h"

namespace md::shell {

json interface_settings_json(const Settings& s) {
  return json{
      {"mcpRegistryUrl", s.mcp_registry_url},
      {"textToSpeechBaseUrl", s.text_to_speech_base_url},
      {"analyticsKey", s.analytics_key},
      {"analyticsHost", s.analytics_host},
      {"documentationUrl", s.documentation_url},
      {"supportEmail", s.support_email},
      {"footerText", s.footer_text},
      {"releasePageUrl", s.release_page_url},
      {"releaseApiUrl", s.release_api_url},
      {"importExampleBaseUrl", s.import_example_base_url},
  };
}

void add_interface_settings_operation(PluginOperations& operations) {
  operations.add(kInterfaceSettingsOperation,
                 [](const PluginCall&) -> Result<json> { return interface_settings_json(settings()); });
}

}  // namespace md::shell
