/*
 * Turns the settings record into the JSON object the page reads and registers the operation that
 * answers with it.
 */
#include "shell/interface_settings.h"

namespace md::shell {

// Fields are copied one by one under the names the page looks up, so a new setting stays invisible
// to the page until it is listed here.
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
      {"tutorialsUrl", s.tutorials_url},
      {"blogUrl", s.blog_url},
      {"sourceRepositoryUrl", s.source_repository_url},
      {"communityChatUrl", s.community_chat_url},
      {"twitterUrl", s.twitter_url},
      {"linkedInUrl", s.linkedin_url},
      {"pricingUrl", s.pricing_url},
      {"modelListUrl", s.model_list_url},
      {"textToSpeechKeyPageUrl", s.text_to_speech_key_page_url},
  };
}

void add_interface_settings_operation(PluginOperations& operations) {
  // The record is read inside the handler, at each call and not at registration. The call's
  // arguments are ignored.
  operations.add(kInterfaceSettingsOperation,
                 [](const PluginCall&) -> Result<json> { return interface_settings_json(settings()); });
}

}  // namespace md::shell
