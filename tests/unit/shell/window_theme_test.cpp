/*
 * Checks how the window theme is stored in a small text file and read back. set_theme() runs the
 * operation as a call from the main window would and turns its reply into one string beginning
 * with "ok" or "error", so a test can compare the answer and then look at the file.
 */
#include <gtest/gtest.h>

#include <future>

#include "platform/folders.h"
#include "shell/window_theme.h"
#include "support/test_support.h"

namespace md::shell {
namespace {

std::string set_theme(const std::filesystem::path& path, const json& args) {
  PluginOperations operations;
  add_set_theme_operation(operations, path);
  // A promise takes one value, so a second answer to the same call would throw instead of passing
  // unnoticed.
  std::promise<std::string> answered;
  auto reply = std::make_shared<Reply>(
      [&](bool ok, const std::string& text) { answered.set_value((ok ? "ok " : "error ") + text); });
  operations.call(PluginCall{"main", "marrowdesk-app://localhost/", kSetThemeOperation, args, nullptr}, reply);
  // Gives up the test's own share of the reply, so that only the operation can still hold it while
  // get() waits.
  reply.reset();
  return answered.get_future().get();
}

TEST(WindowTheme, StoredThemeIsReadAsThePageReadsIt) {
  test::TempDir dir;
  EXPECT_EQ(read_window_theme(dir / "none"), WindowTheme::dark);
  // Only the exact text "light" gives the light theme. The text is neither trimmed nor folded in
  // case, so "light" with a newline reads as dark, as does a missing file.
  const std::pair<const char*, WindowTheme> stored[] = {
      {"light", WindowTheme::light}, {"dark", WindowTheme::dark}, {"Light", WindowTheme::dark},
      {"light\n", WindowTheme::dark}, {"", WindowTheme::dark}};
  for (const auto& [text, theme] : stored) {
    EXPECT_EQ(read_window_theme(dir.write("theme", text)), theme) << text;
  }
  EXPECT_EQ(window_background(WindowTheme::dark).red, 0x0E);
  EXPECT_EQ(window_background(WindowTheme::light).blue, 0xFA);
  test::ScopedEnv local("LOCALAPPDATA", platform::path_text(dir.path()));
  EXPECT_EQ(window_theme_path("app.id"), dir / "app.id" / "window-theme");
}

TEST(WindowTheme, TheOperationStoresAThemeAndRefusesAnythingElse) {
  test::TempDir dir;
  // The "app" folder does not exist yet; the first store has to create it.
  auto path = dir / "app" / "window-theme";
  EXPECT_EQ(set_theme(path, {{"theme", "light"}}), "ok null");
  EXPECT_EQ(test::read_file(path), "light");
  // Storing once more, now over an existing file, must succeed as well.
  EXPECT_EQ(set_theme(path, {{"theme", "light"}}), "ok null");
  EXPECT_EQ(set_theme(path, {{"theme", "blue"}}), "error Unknown theme 'blue': expected dark or light");
  EXPECT_EQ(set_theme(path, json::object()), "error Missing text argument 'theme'");
  // The two refused calls above must not have touched the stored value.
  EXPECT_EQ(test::read_file(path), "light");
  EXPECT_EQ(set_theme(path, {{"theme", "dark"}}), "ok null");
  EXPECT_EQ(read_window_theme(path), WindowTheme::dark);
  EXPECT_FALSE(std::filesystem::exists(dir / "app" / "window-theme.new"));

  // A folder that cannot be made fails the call.
  auto blocked = dir.write("file", "x") / "window-theme";
  // The parent of this path is a regular file, so no folder can be made there. rfind with position
  // 0 tests only for a prefix, because the rest of the message depends on the temporary path.
  EXPECT_EQ(set_theme(blocked, {{"theme", "light"}}).rfind("error Failed to store the theme in ", 0), 0u);
  EXPECT_EQ(set_theme({}, {{"theme", "light"}}), "error Failed to store the theme: no local application-data folder");
}

}  // namespace
}  // namespace md::shell
