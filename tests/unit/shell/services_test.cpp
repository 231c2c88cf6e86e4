/*
 * Checks three parts of startup: the services that configure_builder registers, the launch
 * arguments that count as deep links, and the release of the single-instance channel when its
 * service stops. The last test starts the real service under an identifier made from a fresh UUID,
 * so it cannot meet another run or a running application.
 */
#include <gtest/gtest.h>

#include "lib/run.h"
#include "platform/random.h"
#include "shell/gtk/app_builder.h"
#include "shell/gtk/services.h"
#include "shell/gtk/shell_app.h"
#include "shell/single_instance.h"

namespace md {
namespace {

TEST(Startup, ServicesAreRegisteredSingleInstanceFirst) {
  shell::gtk::ApplicationBuilder builder;
  configure_builder(builder);
  // The whole list is compared, so a service that is added, dropped or moved fails the test.
  std::vector<std::string> names;
  for (const auto& s : builder.services()) names.push_back(s->name());
  EXPECT_EQ(names, (std::vector<std::string>{"single-instance", "shell", "fs", "dialog", "process", "opener",
                                             "deep-link", "updater"}));
}

TEST(Startup, LaunchDeepLinksAreTheSchemesUrls) {
  // The first entry has the right scheme but is the program's path, so it is skipped. The scheme
  // matches in either case and the text is kept as given; the last entry is the bare word without
  // a colon and is no URL.
  std::vector<std::string> args = {"marrowdesk://program-path", "--flag", "marrowdesk://auth?token=x",
                                   "MARROWDESK://oauth/callback", "https://example.com", "marrowdesk"};
  EXPECT_EQ(shell::gtk::deep_links_among(args, {"marrowdesk"}),
            (std::vector<std::string>{"marrowdesk://auth?token=x", "MARROWDESK://oauth/callback"}));
}

// Once the last window is gone the service ends its listener, so that a later launch becomes the
// running instance instead of handing its arguments to a process that is ending.
TEST(Startup, StoppingTheSingleInstanceServiceFreesItsChannel) {
  shell::AppConfig config;
  config.identifier = "test.instance." + platform::uuid_v4();
  shell::StateManager states;
  auto app = std::make_shared<shell::gtk::ShellApp>(config, shell::ShellHooks{}, states);
  std::vector<std::string> args{"/bin/studio"};
  std::string cwd = "/";
  auto service = shell::gtk::single_instance_service([](shell::AppHandle, std::vector<std::string>, std::string) {});
  shell::gtk::ServiceStart start{config, args, cwd, *app};
  service->start(start);

  // Plays a later launch and reports what became of it. The guard lives only until the lambda
  // returns, so the probe does not keep what it acquired.
  auto launch = [&] {
    shell::SingleInstance::Outcome outcome;
    std::string problem;
    auto guard = shell::SingleInstance::acquire(config.identifier, {{"/bin/later"}, "/"}, [](shell::SecondLaunch) {},
                                                &outcome, &problem);
    return outcome;
  };
  // This first probe shows that the service really held the channel; without it the second result
  // would prove nothing about stop().
  EXPECT_EQ(launch(), shell::SingleInstance::Outcome::handed_over);
  service->stop();
  EXPECT_EQ(launch(), shell::SingleInstance::Outcome::primary);
}

}  // namespace
}  // namespace md
