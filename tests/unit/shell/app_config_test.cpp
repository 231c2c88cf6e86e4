/*
 * Compares the configuration built into the program, as application_context() returns it, with
 * literal values. A change to the identity, the main window or the service settings therefore has
 * to be repeated here. The updater values filled in at build time are checked by shape instead,
 * since they may differ between builds.
 */
#include <gtest/gtest.h>

#include "shell/app_config.h"

namespace md::shell {
namespace {

TEST(AppConfig, TheEmbeddedConfigurationHoldsIdentityWindowBuildAndServiceSettings) {
  AppConfig config = application_context();
  EXPECT_EQ(config.product_name, "Marrowdesk");
  EXPECT_EQ(config.version, "3.1.3");
  EXPECT_EQ(config.identifier, "com.quellwork.studio");
  EXPECT_EQ(config.package_name, "marrowdesk");
  EXPECT_FALSE(config.authors.empty());

  // ASSERT stops the test here, because the next line indexes the first window.
  ASSERT_EQ(config.windows.size(), 1u);
  const WindowConfig& main = config.windows[0];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.start_page, "index.html");
  EXPECT_EQ(std::make_pair(main.width, main.height), std::make_pair(1400, 900));
  EXPECT_EQ(std::make_pair(main.min_width, main.min_height), std::make_pair(1000, 700));
  EXPECT_TRUE(main.centered);
  EXPECT_TRUE(main.devtools);

  EXPECT_EQ(config.dev_url, "http://127.0.0.1:9000");
  EXPECT_EQ(config.frontend_dist, "../web/out");
  EXPECT_EQ(config.bundle_icons.size(), 5u);
  EXPECT_FALSE(config.has_content_security_policy);
  EXPECT_EQ(config.deep_link_schemes, std::vector<std::string>{"marrowdesk"});
  // at() throws on a missing key, which fails the test instead of comparing a null.
  EXPECT_EQ(config.services.at("shell").at("open"), true);

  // The build settings were filled in: one manifest address and a key that is absent or whole.
  ASSERT_EQ(config.updater.endpoints.size(), 1u);
  EXPECT_EQ(config.updater.endpoints[0].rfind("https://", 0), 0u);
  // No '@' means the address carries no user name or password.
  EXPECT_EQ(config.updater.endpoints[0].find('@'), std::string::npos);
  EXPECT_TRUE(config.updater.pubkey.empty() || config.updater.pubkey.size() == 152u);
  EXPECT_EQ(config.updater.windows_install_mode, "passive");
}

}  // namespace
}  // namespace md::shell
