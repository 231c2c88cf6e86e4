/*
 * Writes one setting with APPDATA pointing to a temporary folder, checks the file's place and
 * exact text, and reads the value back through the settings code.
 */
#include <gtest/gtest.h>

#include "lib/shell_commands/settings_file.h"
#include "platform/folders.h"
#include "support/test_support.h"

namespace md {
namespace {

TEST(WindowsSettingsFile, LivesBelowAppDataAndIsWrittenWithoutCarriageReturns) {
  test::TempDir roaming;
  test::ScopedEnv appdata("APPDATA", platform::path_text(roaming.path()));
  ASSERT_TRUE(set_csp_mode("com.quellwork.studio", "strict").ok());
  auto file = roaming / "com.quellwork.studio" / "studio-settings.json";
  // The whole text is compared, so even a final newline would fail.
  EXPECT_EQ(test::read_file(file), "{\n  \"csp\": \"strict\"\n}");
  auto mode = get_csp_mode("com.quellwork.studio");
  ASSERT_TRUE(mode.ok()) << mode.error();
  EXPECT_EQ(*mode, "strict");
}

}  // namespace
}  // namespace md
