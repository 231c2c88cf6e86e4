/*
 * Checks how the stored csp mode shapes page addresses. window_start_address joins an origin and a
 * page, strict_page_address takes a complete address, and the application core offers both with a
 * mode that it reads through a hook. Only the exact mode "strict" changes an address; another
 * mode, a failed read or an unset hook leaves it as it was.
 */
#include <gtest/gtest.h>

#include "shell/application_core.h"
#include "shell/start_address.h"

namespace md::shell {
namespace {

constexpr const char* kOrigin = "marrowdesk-app://localhost";

TEST(StartAddress, StrictJoinsTheQueryAndKeepsTheRest) {
  struct Case {
    const char* page;
    // The expected address without its origin. An earlier csp parameter is dropped, with or
    // without a value, and the new one goes last in the query but before the fragment:
    // "index.html?csp=permissive&a=1" becomes "/index.html?a=1&csp=strict". Names are compared
    // whole, so xcsp stays.
    const char* strict;
  } cases[] = {
      {"index.html", "/index.html?csp=strict"},
      {"", "/?csp=strict"},
      {"index.html?a=1", "/index.html?a=1&csp=strict"},
      {"index.html?a=1&b=2#top", "/index.html?a=1&b=2&csp=strict#top"},
      {"index.html#top", "/index.html?csp=strict#top"},
      {"index.html?csp=permissive&a=1", "/index.html?a=1&csp=strict"},
      {"index.html?csp=strict", "/index.html?csp=strict"},
      {"index.html?csp&xcsp=1", "/index.html?xcsp=1&csp=strict"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(window_start_address(kOrigin, c.page, std::string("strict")), std::string(kOrigin) + c.strict) << c.page;
  }
}

TEST(StartAddress, APageAddressThatAlreadyHoldsTheStrictParameterStaysAsItIs) {
  // The parameter is not moved to the end here, so applying the function to its own result changes
  // nothing.
  for (const char* address : {"marrowdesk-app://localhost/settings/?csp=strict&a=1",
                              "marrowdesk-app://localhost/?a=1&csp=strict#top"}) {
    EXPECT_EQ(strict_page_address(address, std::string("strict")), address);
  }
  // The value is compared whole: "strictly" is not "strict" and is replaced.
  EXPECT_EQ(strict_page_address("marrowdesk-app://localhost/settings/?csp=strictly", std::string("strict")),
            "marrowdesk-app://localhost/settings/?csp=strict");
}

TEST(StartAddress, AnyOtherModeOrAFailedReadLeavesTheAddress) {
  // The mode is compared with its case, so "Strict" does not count.
  const Result<std::string> modes[] = {std::string("permissive"), std::string("Strict"), std::string(""),
                                       fail("The settings file is not valid UTF-8")};
  for (const auto& mode : modes) {
    EXPECT_EQ(window_start_address(kOrigin, "index.html?a=1#x", mode), std::string(kOrigin) + "/index.html?a=1#x");
  }
}

// The least that makes the core usable without a window system: emit reports success and does
// nothing, and no window is ever found.
class NoWindows : public ApplicationCore {
 public:
  using ApplicationCore::ApplicationCore;
  Result<void> emit(const std::string&, const std::string&) override { return {}; }
  std::shared_ptr<Window> get_window(const std::string&) override { return nullptr; }
};

TEST(StartAddress, TheCoreReadsTheStoredModeEachTime) {
  StateManager states;
  std::string stored = "strict";
  ShellHooks hooks;
  // The hook reads the local variable by reference. Changing that variable between the calls below
  // shows that the core keeps no copy of the mode.
  hooks.stored_csp_mode = [&stored]() -> Result<std::string> { return stored; };
  NoWindows app(hooks, states);
  EXPECT_EQ(app.start_address(kOrigin, "index.html"), std::string(kOrigin) + "/index.html?csp=strict");
  EXPECT_EQ(app.page_address("marrowdesk-app://localhost/settings/"), "marrowdesk-app://localhost/settings/?csp=strict");
  stored = "permissive";
  EXPECT_EQ(app.start_address(kOrigin, "index.html"), std::string(kOrigin) + "/index.html");
  EXPECT_EQ(app.page_address("marrowdesk-app://localhost/settings/"), "marrowdesk-app://localhost/settings/");

  NoWindows unset(ShellHooks{}, states);
  EXPECT_EQ(unset.start_address(kOrigin, "index.html"), std::string(kOrigin) + "/index.html");
}

}  // namespace
}  // namespace md::shell
