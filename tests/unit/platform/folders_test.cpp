/*
 * Sets or removes environment variables for the length of a test and checks which of them decides
 * each folder, and what mode and owner the temporary one gets.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/folders.h"
#include "support/test_support.h"

namespace md::platform {
namespace {

TEST(Folders, WindowsVariablesWinOverTheXdgFolders) {
  test::ScopedEnv profile("USERPROFILE", "/profile"), home("HOME", "/home/u");
  test::ScopedEnv appdata("APPDATA", "/roaming"), local("LOCALAPPDATA", "/local");
  EXPECT_EQ(home_dir()->string(), "/profile");
  EXPECT_EQ(roaming_app_data_dir()->string(), "/roaming");
  EXPECT_EQ(local_app_data_dir()->string(), "/local");
}

TEST(Folders, FallBackToHomeAndXdg) {
  test::ScopedEnv profile("USERPROFILE", std::nullopt), home("HOME", "/home/u");
  test::ScopedEnv appdata("APPDATA", std::nullopt), local("LOCALAPPDATA", std::nullopt);
  // One variable is unset and the other set, so the config folder is built from HOME while the
  // data folder is taken as given.
  test::ScopedEnv config("XDG_CONFIG_HOME", std::nullopt), data("XDG_DATA_HOME", "/xdg/data");
  EXPECT_EQ(home_dir()->string(), "/home/u");
  EXPECT_EQ(roaming_app_data_dir()->string(), "/home/u/.config");
  EXPECT_EQ(local_app_data_dir()->string(), "/xdg/data");
}

TEST(Folders, TemporaryFolderIsTheUsersOwn) {
  test::ScopedEnv tmpdir("TMPDIR", std::nullopt);
  auto folder = temp_dir();
  ASSERT_TRUE(folder.ok()) << folder.error();
  struct stat st{};
  ASSERT_EQ(::stat(folder->c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: full access for the owner, none
  // for others.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, ::getuid());
  test::ScopedEnv set("TMPDIR", "/somewhere");
  EXPECT_EQ(temp_dir()->string(), "/somewhere");
}

TEST(Folders, PathTextReplacesBytesWithoutATextForm) {
  // The literal is split because "b" is a hex digit and would otherwise be read as part of the
  // \xFF escape.
  EXPECT_EQ(path_text(std::filesystem::path("/a/\xFF" "b")), "/a/\xEF\xBF\xBD" "b");
}

}  // namespace
}  // namespace md::platform
