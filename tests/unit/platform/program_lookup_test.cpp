/*
 * Checks how a program name is turned into an ordered series of candidate paths and how a search
 * through it stops. The first three tests pass the path form in, and the search tests also pass an
 * existence check, so Windows paths need no Windows file system and the check can record what it
 * was asked. The last test goes through the real PATH and real files.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/program_lookup.h"
#include "support/test_support.h"

namespace md::platform {
namespace {

TEST(ProgramLookup, CandidatesInOrderInBothForms) {
  // Given folders come before PATH entries, and each folder yields .cmd, .exe, .bat and the bare
  // name before the next one starts. Empty PATH pieces yield nothing. A separator is added even
  // after a folder that already ends in one, hence the doubled backslash below C:\b.
  EXPECT_EQ(program_candidates("npm", {"C:\\a", "C:\\b\\"}, "C:\\p;;C:\\q;", PathForm::windows),
            (std::vector<std::string>{"C:\\a\\npm.cmd", "C:\\a\\npm.exe", "C:\\a\\npm.bat", "C:\\a\\npm",
                                      "C:\\b\\\\npm.cmd", "C:\\b\\\\npm.exe", "C:\\b\\\\npm.bat", "C:\\b\\\\npm",
                                      "C:\\p\\npm.cmd", "C:\\p\\npm.exe", "C:\\p\\npm.bat", "C:\\p\\npm",
                                      "C:\\q\\npm.cmd", "C:\\q\\npm.exe", "C:\\q\\npm.bat", "C:\\q\\npm"}));
  EXPECT_EQ(program_candidates("node", {}, "/x::/y", PathForm::posix),
            (std::vector<std::string>{"/x/node.cmd", "/x/node.exe", "/x/node.bat", "/x/node", "/y/node.cmd",
                                      "/y/node.exe", "/y/node.bat", "/y/node"}));
  EXPECT_TRUE(program_candidates("node", {}, std::nullopt, PathForm::windows).empty());
}

TEST(ProgramLookup, FirstExistingCandidateWins) {
  struct Case {
    std::set<std::string> files;
    std::vector<std::string> folders;
    std::optional<std::string> path;
    std::optional<std::string> found;
  };
  const Case cases[] = {
      {{"C:\\n\\npm.cmd", "C:\\n\\npm.exe"}, {"C:\\n"}, std::nullopt, "C:\\n\\npm.cmd"},  // .cmd before .exe
      {{"C:\\a\\npm.exe", "C:\\b\\npm.cmd"}, {"C:\\a", "C:\\b"}, std::nullopt, "C:\\a\\npm.exe"},  // folder first
      {{"C:\\f\\npm", "C:\\p\\npm.cmd"}, {"C:\\f"}, "C:\\p", "C:\\f\\npm"},  // folders before PATH
      {{"C:\\p\\npm.bat"}, {}, ";C:\\p;", "C:\\p\\npm.bat"},
      {{"C:\\p\\npm.bat"}, {}, std::nullopt, std::nullopt},  // PATH unset
      {{}, {"C:\\x"}, "C:\\y", std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<std::string> asked;
    auto exists = [&](const std::string& p) {
      asked.push_back(p);
      return c.files.count(p) > 0;
    };
    EXPECT_EQ(find_program_with("npm", c.folders, c.path, PathForm::windows, exists), c.found);
    // Ties the result to real lookups: when folders are given, at least one candidate must have
    // been asked for. Cases without folders are exempt, as an unset PATH leaves nothing to ask.
    EXPECT_FALSE(asked.empty() && !c.folders.empty());
  }
  std::vector<std::string> asked;
  // This check accepts any path, so a single candidate made from nowhere would show up as a
  // result.
  EXPECT_FALSE(find_program_with("npm", {}, std::nullopt, PathForm::windows, [&](const std::string& p) {
                 asked.push_back(p);
                 return true;
               }).has_value());
  EXPECT_TRUE(asked.empty());  // nothing to search: the file system is not touched
}

// Candidates are tested as they are made: a hit ends the search, and a name longer than the
// path limit tests nothing.
TEST(ProgramLookup, LongNamesAndManyFoldersCostNothingPastTheAnswer) {
  for (PathForm form : {PathForm::posix, PathForm::windows}) {
    const std::string sep(1, path_list_separator(form));
    std::string path = "first";
    for (int i = 0; i < 1000; ++i) path += sep + "f" + std::to_string(i);
    std::size_t asked = 0;
    // True on the second question only: first/npm.cmd misses, the next extension hits, and the
    // candidates of the 1000 folders behind it must stay untested.
    auto found = find_program_with("npm", {}, path, form, [&](const std::string&) { return ++asked == 2; });
    EXPECT_EQ(found, join_form("first", "npm", form) + program_extensions()[1]);
    EXPECT_EQ(asked, 2u);

    // One character over the limit before any folder is joined, so no candidate can fit. The check
    // would accept the first path it saw, so both the result and the count would reveal a lookup.
    const std::string too_long(path_length_limit(form) + 1, 'n');
    asked = 0;
    EXPECT_FALSE(find_program_with(too_long, {"a"}, path, form, [&](const std::string&) { return ++asked > 0; }));
    EXPECT_EQ(asked, 0u);
  }
}

TEST(ProgramLookup, FindsOnThisSystemThroughPath) {
  test::TempDir dir;
  dir.write("bin/tool", "");
  dir.mkdir("other/tool.cmd");  // a folder counts: the test is existence
  test::ScopedEnv path("PATH", ":" + (dir / "bin").string() + ":");
  EXPECT_EQ(find_program("tool", {}), (dir / "bin").string() + "/tool");
  // The bare tool in bin still exists on PATH, so this also shows that a given folder wins over
  // PATH.
  EXPECT_EQ(find_program("tool", {(dir / "other").string()}), (dir / "other").string() + "/tool.cmd");
  EXPECT_FALSE(find_program("missing", {}).has_value());
  test::ScopedEnv unset("PATH", std::nullopt);
  EXPECT_FALSE(find_program("tool", {}).has_value());
}

}  // namespace
}  // namespace md::platform
