/*
 * Checks that the lack of a render node in the device folder switches web views to painting on the
 * CPU, and that a value already in the environment is kept. Temporary folders take the place of
 * the device folder, so the machine's own hardware does not matter.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "shell/gtk/web_view_painting.h"
#include "support/test_support.h"

namespace md::shell::gtk {
namespace {

constexpr const char* kVariable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

TEST(WebViewPainting, OnlyARenderNodeCounts) {
  md::test::TempDir dri;
  EXPECT_FALSE(has_render_node(dri / "missing"));
  EXPECT_FALSE(has_render_node(dri.path()));
  dri.write("card0", "");
  EXPECT_FALSE(has_render_node(dri.path()));
  // An empty regular file is enough: the name decides, not the kind of file.
  dri.write("renderD128", "");
  EXPECT_TRUE(has_render_node(dri.path()));
}

TEST(WebViewPainting, PaintsOnTheCpuOnlyWithoutARenderNodeAndTheUsersValueWins) {
  md::test::TempDir dri;
  dri.write("renderD128", "");
  {
    md::test::ScopedEnv unset(kVariable, std::nullopt);
    // This call must come before the next one, which sets the variable and would spoil the check
    // for null.
    choose_web_view_painting(dri.path());
    EXPECT_EQ(std::getenv(kVariable), nullptr);
    choose_web_view_painting(dri / "missing");
    ASSERT_NE(std::getenv(kVariable), nullptr);
    EXPECT_STREQ(std::getenv(kVariable), "1");
  }
  md::test::ScopedEnv users(kVariable, "0");
  choose_web_view_painting(dri / "missing");
  EXPECT_STREQ(std::getenv(kVariable), "0");
}

}  // namespace
}  // namespace md::shell::gtk
