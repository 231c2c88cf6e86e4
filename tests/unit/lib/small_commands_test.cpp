/*
 * Checks three backend commands: which URLs may be handed to the system, where the home folder
 * comes from, and how opening a terminal in a missing folder is answered. The URL rule is tested
 * as a bare predicate and again through the command, so a refusal is known to reach the caller as
 * an error text.
 */
#include <gtest/gtest.h>

#include "lib/shell_commands/small_commands.h"
#include "support/dispatch_support.h"

namespace md {
namespace {

TEST(OpenExternalUrl, OnlyWebMailAndPhoneSchemes) {
  struct Case {
    const char* url;
    bool openable;
  } cases[] = {
      {"https://example.com/a?b=1&c=2", true}, {"HTTP://example.com", true}, {"mailto:a@b.c", true},
      {"tel:+123", true}, {"file:///etc/passwd", false}, {"javascript:alert(1)", false},
      {"vscode://open", false}, {"marrowdesk://auth", false}, {"/usr/bin/xterm", false},
      {"", false}, {"https", false}, {" https://x", false}, {"ms-settings:", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_openable_url_scheme(c.url), c.openable) << c.url;

  test::Backend backend;
  auto refused = backend.call("open_external_url", {{"url", "file:///etc/passwd"}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.text, "Failed to open URL: only http, https, mailto and tel URLs can be opened");
}

TEST(SmallCommands, HomeFolder) {
  test::ScopedEnv profile("USERPROFILE", "/home/someone");
  test::Backend backend;
  // The answer text is JSON, so the string keeps its quotes.
  EXPECT_EQ(backend.call("get_home_dir").text, "\"/home/someone\"");
}

TEST(SmallCommands, OpenInTerminalNeedsAnExistingFolder) {
  test::Backend backend;
  auto answer = backend.call("open_in_terminal", {{"path", "/no/such/folder"}});
  EXPECT_FALSE(answer.ok);
  // Searching with rfind from position 0 can match only at the start.
  EXPECT_TRUE(answer.text.rfind("Failed to open Command Prompt: ", 0) == 0) << answer.text;
}

}  // namespace
}  // namespace md
