#include <gtest/gtest.h>

#include "lib/run.h"
#include "shell/gtk/app_builder.h"
#include "shell/gtk/services.h"

namespace md {
namespace {

TEST(Startup, ServicesAreRegisteredSingleInstanceFirst) {
  shell::gtk::ApplicationBuilder builder;
  configure_builder(builder);
  std::vector<std::string> names;
  for (const auto& s : builder.services()) names.push_back(s->name());
  EXPECT_EQ(names, (std::vector<std::string>{"single-instance", "shell", "fs", "dialog", "process", "opener",
                                             "deep-link", "updater"}));
}

TEST(Startup, LaunchDeepLinksAreTheSchemesUrls) {
  std::vector<std::string> args = {"marrowdesk://program-path", "--flag", "marrowdesk://auth?token=x",
                                   "MARROWDESK://oauth/callback", "https://example.com", "marrowdesk"};
  EXPECT_EQ(shell::gtk::deep_links_among(args, {"marrowdesk"}),
            (std::vector<std::string>{"marrowdesk://auth?token=x", "MARROWDESK://oauth/callback"}));
}

}  // namespace
}  // namespace md
