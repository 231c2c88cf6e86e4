/*
 * Runs the Node folder search against an in-memory file system, so Windows paths can be checked on
 * another system. The candidate list is built from the environment values and folder listings, and
 * a second step keeps the entries that exist. The private copy is looked up separately, first
 * against the fake and then in a real temporary folder. The last test covers how the folders found
 * are joined into a child's PATH.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/node_locations.h"
#include "support/test_support.h"

namespace md::platform {
namespace {

// A file system of Windows paths: entries that exist, and the sub-folders of listed folders.
struct FakeFolders {
  std::set<std::string> entries;
  std::map<std::string, std::vector<std::string>> listings;

  // The functions returned hold a pointer to this object, so it must outlive them. They look at
  // the sets when called, so entries added later are seen too.
  FolderView view() const {
    return FolderView{[this](const std::string& p) { return entries.count(p) > 0; },
                      [this](const std::string& p) -> std::optional<std::vector<std::string>> {
                        auto it = listings.find(p);
                        // A folder without a listing answers nullopt, which differs from a listed
                        // folder that is empty.
                        if (it == listings.end()) return std::nullopt;
                        return it->second;
                      }};
  }
};

TEST(NodeLocations, WindowsTableInOrder) {
  NodeLocationEnv env;
  env.userprofile = "C:\\Users\\u";
  env.appdata = "C:\\Users\\u\\AppData\\Roaming";
  env.localappdata = "C:\\Users\\u\\AppData\\Local";
  env.nvm_home = "C:\\nvm";
  env.nvm_symlink = "C:\\nvm\\current";
  env.fnm_multishell_path = "C:\\fnm\\shell";
  env.volta_home = "C:\\volta";
  env.chocolatey_install = "C:\\choco";
  env.pnpm_home = "C:\\pnpm";
  FakeFolders fs;
  // Of the two fnm versions listed below, only v20 has its installation folder here, so v21 gets
  // no row in the expected table.
  fs.entries = {"C:\\Users\\u\\AppData\\Roaming\\nvm",
                "C:\\Users\\u\\AppData\\Local\\fnm\\node-versions\\v20\\installation"};
  // The names are chosen to test the filter: a version with or without the leading "v" becomes a
  // candidate, while "temp" and "nodejs" are passed over.
  fs.listings["C:\\nvm"] = {"v20.11.0", "20.11.0", "temp", "nodejs"};
  fs.listings["C:\\Users\\u\\AppData\\Roaming\\nvm"] = {"v18.0.0"};
  fs.listings["C:\\Users\\u\\AppData\\Local\\fnm\\node-versions"] = {"v20", "v21"};

  const std::vector<std::string> expected = {
      "C:\\Users\\u\\AppData\\Roaming\\npm",
      "C:\\Program Files\\nodejs",
      "C:\\Program Files (x86)\\nodejs",
      "C:\\nvm",
      "C:\\nvm\\current",
      "C:\\nvm\\v20.11.0",
      "C:\\nvm\\20.11.0",
      "C:\\Users\\u\\AppData\\Roaming\\nvm",
      "C:\\Users\\u\\AppData\\Roaming\\nvm\\v18.0.0",
      "C:\\fnm\\shell",
      "C:\\Users\\u\\AppData\\Local\\fnm",
      "C:\\Users\\u\\AppData\\Local\\fnm\\node-versions\\v20\\installation",
      "C:\\volta\\bin",
      "C:\\Users\\u\\AppData\\Local\\Volta\\bin",
      "C:\\Users\\u\\.volta\\bin",
      "C:\\choco\\bin",
      "C:\\ProgramData\\chocolatey\\bin",
      "C:\\Users\\u\\scoop\\shims",
      "C:\\Users\\u\\scoop\\apps\\nodejs\\current",
      "C:\\Users\\u\\scoop\\apps\\nodejs-lts\\current",
      "C:\\pnpm",
      "C:\\Users\\u\\AppData\\Local\\pnpm",
      "C:\\Users\\u\\AppData\\Local\\Yarn\\bin",
      "C:\\nodejs",
      "D:\\nodejs",
      "C:\\node",
  };
  // Most rows here are absent from the fake file system, C:\volta\bin for one: a candidate from a
  // variable or a fixed folder is listed without being checked.
  EXPECT_EQ(node_install_candidates(env, PathForm::windows, fs.view()), expected);

  // Only what exists survives, in order, duplicates kept.
  fs.entries.insert({"C:\\node", "C:\\nvm\\v20.11.0", "C:\\Users\\u\\AppData\\Roaming\\npm"});
  // With the two entries from the start, five paths now exist. They come back in table order, not
  // in the order of insertion: C:\node was named first and is still last.
  EXPECT_EQ(node_install_locations_with(env, PathForm::windows, fs.view()),
            (std::vector<std::string>{"C:\\Users\\u\\AppData\\Roaming\\npm", "C:\\nvm\\v20.11.0",
                                      "C:\\Users\\u\\AppData\\Roaming\\nvm",
                                      "C:\\Users\\u\\AppData\\Local\\fnm\\node-versions\\v20\\installation",
                                      "C:\\node"}));
}

TEST(NodeLocations, UnsetVariablesDropTheirRows) {
  NodeLocationEnv env;
  env.nvm_symlink = "C:\\ignored";  // without NVM_HOME
  // Only the first Program Files row moves to E:. The x86 row keeps its default, as does the
  // Chocolatey row, whose variable is unset too.
  env.program_files = "E:\\PF";
  FakeFolders fs;
  EXPECT_EQ(node_install_candidates(env, PathForm::windows, fs.view()),
            (std::vector<std::string>{"E:\\PF\\nodejs", "C:\\Program Files (x86)\\nodejs",
                                      "C:\\ProgramData\\chocolatey\\bin", "C:\\nodejs", "D:\\nodejs", "C:\\node"}));
  // The POSIX form has no fixed drive folders.
  EXPECT_EQ(node_install_candidates(NodeLocationEnv{}, PathForm::posix, fs.view()), std::vector<std::string>{});
  // The fixed rows are still candidates here, but the fake holds no entries, so none survives.
  EXPECT_TRUE(node_install_locations_with(NodeLocationEnv{}, PathForm::windows, fs.view()).empty());
}

TEST(NodeLocations, PrivateCopy) {
  EXPECT_EQ(*private_node_dir_for("C:\\L", PathForm::windows), "C:\\L\\Marrowdesk\\node");
  // A trailing separator on the base folder must not be doubled in the joined path.
  EXPECT_EQ(*private_node_dir_for("C:\\L\\", PathForm::windows), "C:\\L\\Marrowdesk\\node");
  EXPECT_EQ(private_node_dir_for(std::nullopt, PathForm::windows).error(), "Could not determine cache directory");

  FakeFolders fs;
  const std::string dir = "C:\\L\\Marrowdesk\\node";
  // Folder "a" has node alone and "b" has node and npm, so the two searches below must give
  // different answers.
  fs.entries = {dir, dir + "\\a\\node.exe", dir + "\\b\\node.exe", dir + "\\b\\npm.cmd"};
  fs.listings[dir] = {"a", "b"};
  // Having node.exe is enough for this search, so it stops at "a", the first folder listed.
  EXPECT_EQ(find_private_node_in(dir, PathForm::windows, fs.view()), dir + "\\a");
  // This search needs npm beside node, so it passes over "a" and settles on "b".
  auto tools = find_private_node_tools_in(dir, PathForm::windows, fs.view());
  ASSERT_TRUE(tools.has_value());
  EXPECT_EQ(tools->node, dir + "\\b\\node.exe");
  EXPECT_EQ(tools->npm, dir + "\\b\\npm.cmd");
  EXPECT_EQ(tools->npx, dir + "\\b\\npx.cmd");  // not tested for existence
  // The listing and both node.exe entries stay. Removing the parent folder's own entry is enough
  // to end the search with nothing.
  fs.entries.erase(dir);
  EXPECT_FALSE(find_private_node_in(dir, PathForm::windows, fs.view()).has_value());
}

TEST(NodeLocations, PrivateCopyOnThisSystem) {
  test::TempDir local;
  local.write("Marrowdesk/node/v20.11.0/node", "");
  local.write("Marrowdesk/node/v20.11.0/npm", "");
  // A plain file beside the version folder must not be mistaken for an installation.
  local.write("Marrowdesk/node/stray.txt", "");
  {
    test::ScopedEnv env("LOCALAPPDATA", local.path().string());
    EXPECT_EQ(*private_node_dir(), local / "Marrowdesk/node");
    EXPECT_EQ(find_private_node(), local / "Marrowdesk/node/v20.11.0");
    ASSERT_TRUE(find_private_node_tools().has_value());
    // No npx file was written, so its path is derived from the folder in which node and npm were
    // found.
    EXPECT_EQ(find_private_node_tools()->npx, (local / "Marrowdesk/node/v20.11.0/npx").string());
  }
  // With LOCALAPPDATA gone the base comes from XDG_DATA_HOME, and the same subfolder is added to
  // it.
  test::ScopedEnv no_local("LOCALAPPDATA", std::nullopt);
  test::ScopedEnv xdg("XDG_DATA_HOME", local.path().string());
  EXPECT_EQ(*private_node_dir(), local / "Marrowdesk/node");
}

TEST(NodeLocations, ChildPathReplacesEveryInheritedForm) {
  ProcessSpec spec;
  // Two spellings of the variable are inherited, with HOME beside them to show that unrelated
  // variables stay.
  spec.env = {{"PATH", "/caller"}, {"Path", "/other-case"}, {"HOME", "/h"}};
  set_child_path(spec, "/enhanced");
  EXPECT_EQ(spec.env.at("PATH"), "/enhanced");
  EXPECT_EQ(spec.env.count("HOME"), 1u);
  // Windows ignores case in variable names, while on POSIX "Path" is a different variable.
  EXPECT_TRUE(is_path_variable_name("Path", PathForm::windows));
  EXPECT_FALSE(is_path_variable_name("Path", PathForm::posix));
  // The private folder goes first, then the found ones, then the inherited value. That value is
  // empty here, which leaves the closing semicolon.
  EXPECT_EQ(node_first_path("C:\\private", {"C:\\a", "C:\\b"}, "", PathForm::windows), "C:\\private;C:\\a;C:\\b;");
  // With nothing to put in front, the inherited value comes back unchanged, without a leading
  // separator.
  EXPECT_EQ(node_first_path(std::nullopt, {}, "/usr/bin", PathForm::posix), "/usr/bin");
}

}  // namespace
}  // namespace md::platform
