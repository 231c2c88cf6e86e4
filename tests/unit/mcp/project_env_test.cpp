/*
 * Checks how the text of a `.env` file becomes a map of names and values. A table of small texts
 * goes straight to the parser, and then two backend commands read real files from temporary
 * folders and must give the same answers as each other.
 */
#include <gtest/gtest.h>

#include "mcp/project_env.h"
#include "support/dispatch_support.h"

namespace md::mcp {
namespace {

TEST(ProjectEnv, ReadsNameValueLines) {
  struct Case {
    std::string text;
    EnvMap vars;
  };
  // A line splits at its first equals sign, and a `#` after a space starts a comment even inside
  // quotes. Double quotes are stripped from both ends before single ones, so `""twice"'` becomes
  // `twice"`. A later duplicate wins.
  const Case cases[] = {
      {"PORT = 80\n", {{"PORT", "80"}}},
      {"URL=a=b", {{"URL", "a=b"}}},
      {"KEY=\n=skipped\n", {{"KEY", ""}}},
      {"export KEY=1\n", {}},
      {"KEY=a#b\nOTHER=a #b\n", {{"KEY", "a#b"}, {"OTHER", "a"}}},
      {"Q=\"x #y\"\n", {{"Q", "x"}}},
      {"Q='\"inner\"'\n", {{"Q", "\"inner\""}}},
      {"Q=\"open\n", {{"Q", "open"}}},
      {"Q=\"\"twice\"'\n", {{"Q", "twice\""}}},
      {"A=1\nA=2\n", {{"A", "2"}}},
      {"A=1\r\nB=2\r\n", {{"A", "1"}, {"B", "2"}}},
      {"# comment\n   # indented comment\n\n  \t\nno equals\n", {}},
      {"\xEF\xBB\xBFKEY=1", {{"\xEF\xBB\xBFKEY", "1"}}},
      {"\xC2\xA0NAME\xE3\x80\x80=\xE2\x80\x83value\xC2\x85\n", {{"NAME", "value"}}},
      {"TAB\tNAME=1\n", {{"TAB\tNAME", "1"}}},
      {"key=lower\nKEY=upper\n", {{"key", "lower"}, {"KEY", "upper"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_project_env(c.text), c.vars) << c.text;
}

TEST(ProjectEnv, CommandsReadTheFileAndNeverFail) {
  test::Backend backend;
  test::TempDir good, none, bad, folder;
  good.write(".env", "A=1\nB = two\n");
  // The bytes FF FE are not valid UTF-8, and they empty the whole answer, including the good first
  // line.
  bad.write(".env", std::string("A=1\n\xFF\xFE"));
  folder.mkdir(".env");
  for (const char* command : {"load_project_env", "scrape_env_vars"}) {
    auto read = [&](const test::TempDir& dir) {
      auto answer = backend.call(command, {{"projectPath", dir.path().string()}});
      EXPECT_TRUE(answer.ok) << answer.text;
      return answer.value();
    };
    EXPECT_EQ(read(good), json({{"A", "1"}, {"B", "two"}})) << command;
    EXPECT_EQ(read(none), json::object()) << command;
    EXPECT_EQ(read(bad), json::object()) << command;
    EXPECT_EQ(read(folder), json::object()) << command;
    // A path of the wrong type is the one case here that fails the call.
    EXPECT_FALSE(backend.call(command, {{"projectPath", 1}}).ok);
  }
}

}  // namespace
}  // namespace md::mcp
