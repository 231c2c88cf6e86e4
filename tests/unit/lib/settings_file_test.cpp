/*
 * Covers the stored content-security mode: how commands write and read it, and how it shapes the
 * window's start address. Each test gets a fresh fixture with APPDATA pointing at a temporary
 * folder, so the settings file starts out missing. Tests either write the file through
 * set_csp_mode or place its bytes directly, then look at the answer of get_csp_mode or the
 * computed address. Content that does not fit reads as permissive, while invalid UTF-8 makes the
 * command fail.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "lib/shell_commands/settings_file.h"
#include "shell/start_address.h"
#include "support/dispatch_support.h"

namespace md {
namespace {

class SettingsFile : public ::testing::Test {
 protected:
  // Members are built in the order they are declared: the folder has to exist before APPDATA names
  // it, and APPDATA has to be set before the backend is created.
  test::TempDir roaming;
  test::ScopedEnv appdata{"APPDATA", roaming.path().string()};
  test::Backend backend;
  std::filesystem::path folder = roaming / "com.quellwork.studio";
  std::filesystem::path file = folder / "studio-settings.json";
};

TEST_F(SettingsFile, NoFileReadsPermissiveAndCreatesOnlyTheFolder) {
  auto answer = backend.call("get_csp_mode");
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.text, "\"permissive\"");
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_FALSE(std::filesystem::exists(file));
}

// Only the exact text strict is stored as such. Any other mode in the table, such as "Strict" or
// "strict " with a space, is accepted without an error and stored as permissive. The file ends at
// the closing brace, with no line break.
TEST_F(SettingsFile, WrittenByteForByte) {
  struct Case {
    const char* mode;
    const char* stored;
  } cases[] = {{"strict", "strict"}, {"Strict", "permissive"}, {"STRICT", "permissive"},
               {"strict ", "permissive"}, {"", "permissive"}, {"permissive", "permissive"}};
  for (const auto& c : cases) {
    auto set = backend.call("set_csp_mode", {{"mode", c.mode}});
    ASSERT_TRUE(set.ok) << set.text;
    EXPECT_EQ(set.text, "null");
    EXPECT_EQ(test::read_file(file), std::string("{\n  \"csp\": \"") + c.stored + "\"\n}") << c.mode;
    EXPECT_EQ(backend.call("get_csp_mode").text, std::string("\"") + c.stored + "\"");
  }
}

// Unknown keys are ignored, even repeated ones, but a repeated csp spoils the file. A list with
// exactly one element is read like the object. A byte order mark, trailing text or a missing brace
// gives permissive, and the command still succeeds.
TEST_F(SettingsFile, ReadsStrictly) {
  struct Case {
    const char* content;
    const char* mode;
  } cases[] = {
      {R"({"csp":"strict"})", "strict"},
      {R"({"csp":"strict","theme":"dark"})", "strict"},
      {R"(  ["strict"]  )", "strict"},
      {R"({"csp":"Strict"})", "permissive"},
      {R"({"mode":"strict"})", "permissive"},
      {R"({})", "permissive"},
      {R"({"csp":"strict")", "permissive"},
      {"\xEF\xBB\xBF{\"csp\":\"strict\"}", "permissive"},
      {R"({"csp":"strict","csp":"strict"})", "permissive"},
      {R"({"csp":"strict"} trailing)", "permissive"},
      {R"(["strict","more"])", "permissive"},
      {R"({"csp":1})", "permissive"},
      {R"({"other":1,"other":2,"csp":"strict"})", "strict"},
  };
  for (const auto& c : cases) {
    test::TempDir unused;
    std::filesystem::create_directories(folder);
    // The temporary stream is closed at the end of this statement, so the content is in the file
    // before the command reads it.
    std::ofstream(file, std::ios::binary) << c.content;
    auto answer = backend.call("get_csp_mode");
    EXPECT_TRUE(answer.ok) << c.content;
    EXPECT_EQ(answer.text, std::string("\"") + c.mode + "\"") << c.content;
  }
}

TEST_F(SettingsFile, InvalidUtf8IsAReadError) {
  std::filesystem::create_directories(folder);
  std::ofstream(file, std::ios::binary) << "{\"csp\":\"\xFF\"}";
  auto answer = backend.call("get_csp_mode");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, "The settings file is not valid UTF-8");
}

// The window's start address follows the file: strict only when it stores "strict".
TEST_F(SettingsFile, TheStoredModeDecidesTheStartAddress) {
  const std::string origin = "marrowdesk-app://localhost";
  // Reads the stored mode again at each call, so the later checks see what was written just
  // before.
  auto start = [&] { return shell::window_start_address(origin, "index.html?a=1", get_csp_mode("com.quellwork.studio")); };
  EXPECT_EQ(start(), origin + "/index.html?a=1") << "no file";
  // The start page already has a query, so the mode is added with &. The row with the byte \xFF
  // gives the ordinary address, although get_csp_mode as a command reports an error for such a
  // file.
  struct Case {
    const char* content;
    const char* address;
  } cases[] = {
      {"{\n  \"csp\": \"strict\"\n}", "/index.html?a=1&csp=strict"},
      {"{\n  \"csp\": \"permissive\"\n}", "/index.html?a=1"},
      {"{\"csp\":", "/index.html?a=1"},
      {"{\"csp\":\"\xFF\"}", "/index.html?a=1"},
  };
  for (const auto& c : cases) {
    std::filesystem::create_directories(folder);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.content;
    EXPECT_EQ(start(), origin + c.address) << c.content;
  }
  ASSERT_TRUE(backend.call("set_csp_mode", {{"mode", "strict"}}).ok);
  EXPECT_EQ(start(), origin + "/index.html?a=1&csp=strict");
}

TEST_F(SettingsFile, UnwritableFolderFailsWithTheSystemText) {
  std::filesystem::create_directories(roaming / "blocked");
  // APPDATA now names a regular file, created on the next line, so no settings folder can be made
  // beneath it.
  test::ScopedEnv blocked("APPDATA", (roaming / "blocked" / "file").string());
  std::ofstream(roaming / "blocked" / "file") << "";
  auto answer = backend.call("set_csp_mode", {{"mode", "strict"}});
  EXPECT_FALSE(answer.ok);
  // The wording comes from the system, so only its presence is checked.
  EXPECT_FALSE(answer.text.empty());
}

}  // namespace
}  // namespace md
