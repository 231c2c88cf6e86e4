/*
 * Sets one address variable at a time and checks that it arrives in the JSON for the page under
 * the expected key. The value ends in the key's own name, so two addresses swapped by mistake
 * would be noticed.
 */
#include <gtest/gtest.h>

#include "shell/interface_settings.h"
#include "shell/settings.h"
#include "support/test_support.h"

namespace md::shell {
namespace {

// Each outside address reaches the page under its own key, and an unset one reads as empty.
TEST(InterfaceSettings, EachAddressReachesThePageUnderItsKey) {
  const std::pair<const char*, const char*> addresses[] = {
      {"DOCUMENTATION_URL", "documentationUrl"},   {"TUTORIALS_URL", "tutorialsUrl"},
      {"BLOG_URL", "blogUrl"},                     {"SOURCE_REPOSITORY_URL", "sourceRepositoryUrl"},
      {"COMMUNITY_CHAT_URL", "communityChatUrl"},  {"TWITTER_URL", "twitterUrl"},
      {"LINKEDIN_URL", "linkedInUrl"},             {"PRICING_URL", "pricingUrl"},
      {"MODEL_LIST_URL", "modelListUrl"},          {"TEXT_TO_SPEECH_KEY_PAGE_URL", "textToSpeechKeyPageUrl"},
  };
  for (const auto& [variable, key] : addresses) {
    {
      test::ScopedEnv set(std::string("MARROWDESK_") + variable, std::string("https://example.test/") + key);
      // Changing the environment does not by itself change the settings; they have to be read
      // again before each check.
      reload_settings();
      EXPECT_EQ(interface_settings_json(settings()).at(key), std::string("https://example.test/") + key) << variable;
    }
    // The variable is removed explicitly, because the machine running the test might define it.
    // The key is still present then, with an empty text.
    test::ScopedEnv unset(std::string("MARROWDESK_") + variable, std::nullopt);
    reload_settings();
    EXPECT_EQ(interface_settings_json(settings()).at(key), "") << variable;
  }
}

}  // namespace
}  // namespace md::shell
