/*
 * Tests directory listing, recognition of framework projects and project validation against real
 * temporary folders. Listings come back as a result that holds either the entries or an error
 * text, and names() reduces the entries to their order. Recognition searches the text of
 * package.json, while validation also reads the project name from it as JSON, so a damaged
 * manifest can satisfy one and not the other. The last test sends the same listing through the
 * dispatcher to fix its JSON form.
 */
#include <gtest/gtest.h>

#include "lib/shell_commands/folder_browsing.h"
#include "support/dispatch_support.h"

namespace md {
namespace {

const char* kProjectManifest = R"({"name":"beta","dependencies":{"@quellwork/core":"^1"}})";

std::vector<std::string> names(const DirectoryListing& listing) {
  std::vector<std::string> out;
  for (const auto& e : listing.contents) out.push_back(e.name);
  return out;
}

// Project folders come first, then other folders, then files, with case ignored inside a group:
// beta leads although A sorts before it, and b stands between Alpha and Dist.
TEST(FolderBrowsing, OrderAndSkipRules) {
  test::TempDir dir;
  dir.write("beta/package.json", kProjectManifest);
  dir.mkdir("Alpha");
  dir.write("alpha.txt", "");
  dir.mkdir("b");
  dir.mkdir("A");
  // Skipped names are matched with their case, so Dist is listed and dist is not. The test needs a
  // file system that tells the two apart.
  dir.mkdir("Dist");
  for (const char* hidden : {"dist", "node_modules", ".next", ".git"}) dir.mkdir(hidden);
  dir.write(".env", "X=1");
  auto listing = browse_directory(dir.path().string());
  ASSERT_TRUE(listing.ok()) << listing.error();
  EXPECT_EQ(names(*listing), (std::vector<std::string>{"beta", "A", "Alpha", "b", "Dist", "alpha.txt"}));
  EXPECT_TRUE(listing->contents[0].is_zandor_project);
  EXPECT_FALSE(listing->contents[5].is_dir);
  EXPECT_EQ(listing->contents[1].path, (dir / "A").string());
  EXPECT_EQ(*listing->parent_path, dir.path().parent_path().string());
}

// A link to a folder is sorted among the folders as if it were one. A link whose target is missing
// is still listed, but as a file.
TEST(FolderBrowsing, SymlinksAreFollowedAndBrokenOnesAreFiles) {
  test::TempDir dir;
  dir.mkdir("real");
  std::filesystem::create_directory_symlink(dir / "real", dir / "link");
  std::filesystem::create_symlink(dir / "missing", dir / "broken");
  auto listing = browse_directory(dir.path().string());
  ASSERT_TRUE(listing.ok());
  EXPECT_EQ(names(*listing), (std::vector<std::string>{"link", "real", "broken"}));
  EXPECT_FALSE(listing->contents[2].is_dir);
}

TEST(FolderBrowsing, HomeExpansionAndErrors) {
  test::TempDir home;
  home.mkdir("projects/x");
  // The home folder is taken from USERPROFILE, so pointing that at a temporary folder keeps the
  // test away from the real one.
  test::ScopedEnv profile("USERPROFILE", home.path().string());
  EXPECT_EQ(browse_directory("")->current_path, home.path().string());
  EXPECT_EQ(browse_directory("~")->current_path, home.path().string());
  EXPECT_EQ(browse_directory("~/projects")->current_path, (home / "projects").string());
  EXPECT_EQ(names(*browse_directory("~/projects")), std::vector<std::string>{"x"});
  // Only a forward slash after the tilde is expanded; with a backslash the text is taken as an
  // ordinary path and quoted unchanged in the error.
  EXPECT_EQ(browse_directory("~\\projects").error(), "Directory does not exist: ~\\projects");
  home.write("file.txt", "");
  std::string file = (home / "file.txt").string();
  EXPECT_EQ(browse_directory(file).error(), "Path is not a directory: " + file);
  EXPECT_FALSE(browse_directory("/")->parent_path.has_value());
  // The trailing slash must not count as a level of its own: std::filesystem would otherwise give
  // the projects folder as its own parent.
  EXPECT_EQ(*browse_directory(home.path().string() + "/projects/")->parent_path, home.path().string());
}

// The quoted package name is looked for in the raw text, so the row with single quotes and the row
// cut off halfway count as projects although neither is valid JSON. Case matters, and another
// package of the same scope is not enough.
TEST(FolderBrowsing, FrameworkProjectTest) {
  struct Case {
    const char* manifest;
    bool project;
  } cases[] = {
      {R"({"dependencies":{"@quellwork/core":"1"}})", true},
      {R"({"dependencies":{'@quellwork/core':"1"}})", true},
      {R"({"dependencies":{"quellwork":"1"}})", true},
      {R"({"dependencies":{"@quellwork/cli":"1"}})", false},
      {R"({"description":"uses \"quellwork\" inside"})", false},  // escaped quotes are backslashes first
      {R"({"description":"mentions "quellwork" in a broken file)", true},
      {R"({"dependencies":{"@QuellWork/core":"1"}})", false},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    dir.write("package.json", c.manifest);
    EXPECT_EQ(is_zandor_project_folder(dir.path()), c.project) << c.manifest;
  }
  test::TempDir invalid;
  // The text does contain the quoted name, so it is the invalid byte \xFF that makes the answer
  // false.
  invalid.write("package.json", "\"quellwork\" \xFF");
  EXPECT_FALSE(is_zandor_project_folder(invalid.path()));
}

TEST(ProjectValidation, Rules) {
  test::TempDir dir;
  EXPECT_EQ(to_json(validate_project((dir / "missing").string())).dump(),
            R"({"is_valid":false,"has_widgets":false,"project_name":null})");

  dir.write("p/package.json", kProjectManifest);
  // The name is reported even though the project is not valid yet, because the source files are
  // still missing.
  EXPECT_EQ(to_json(validate_project((dir / "p").string())).dump(),
            R"({"is_valid":false,"has_widgets":false,"project_name":"beta"})");
  dir.write("p/src/index.ts", "");
  dir.mkdir("p/src/widgets");
  EXPECT_EQ(to_json(validate_project((dir / "p").string())).dump(),
            R"({"is_valid":true,"has_widgets":true,"project_name":"beta"})");

  // The name is found in the text, so the project is valid, but the JSON cannot be parsed and
  // project_name stays null. It also shows that widgets are not required.
  dir.write("broken/package.json", R"({"name": "x", "dependencies": {"quellwork": )");
  dir.write("broken/src/index.ts", "");
  EXPECT_EQ(to_json(validate_project((dir / "broken").string())).dump(),
            R"({"is_valid":true,"has_widgets":false,"project_name":null})");
}

TEST(FolderBrowsing, ThroughTheDispatcher) {
  test::TempDir dir;
  dir.write("beta/package.json", kProjectManifest);
  test::Backend backend;
  auto answer = backend.call("browse_directory", {{"path", dir.path().string()}});
  ASSERT_TRUE(answer.ok) << answer.text;
  // The comparison is on the exact text, so the order of the keys is fixed as well as their
  // values.
  EXPECT_EQ(answer.text, ordered_json({{"current_path", dir.path().string()},
                                       {"parent_path", dir.path().parent_path().string()},
                                       {"contents",
                                        {{{"name", "beta"},
                                          {"path", (dir / "beta").string()},
                                          {"is_dir", true},
                                          {"is_zandor_project", true}}}}})
                             .dump());
}

}  // namespace
}  // namespace md
