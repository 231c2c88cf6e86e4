/*
 * Checks two decisions: which addresses may show in a sub frame, and which plugin calls a page may
 * make under the embedded permission table. Most call cases go through call(), which fixes the
 * caller to the main window on one of the application's own pages, so only the command key and its
 * arguments vary. A call is judged by its window, its page address, its granted key and, for
 * scoped keys, the file or URL it names. The file cases point the temporary folder's variables at
 * a folder of their own, so that the table's $TEMP pattern is resolved there.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "shell/permissions/frame_documents.h"
#include "shell/permissions/plugin_call_check.h"
#include "shell/permissions/scopes.h"
#include "support/test_support.h"

namespace md::shell::permissions {
namespace {

namespace fs = std::filesystem;
constexpr const char* kPage = "marrowdesk-app://localhost/settings/";

// Without args the call carries an empty JSON object. For a scoped key that is the case of a
// missing argument, which is refused.
Result<void> call(std::string_view key, const json& args = json::object()) {
  return check_plugin_call("main", kPage, key, args);
}

TEST(FrameDocuments, TheApplicationsPagesShowOnlyInTheTopFrame) {
  struct Case {
    const char* url;
    // The expected answer for a sub frame. The top frame may show each of these addresses. The
    // scheme alone decides: another host, upper-case letters or a missing "//" does not get an
    // application address into a sub frame.
    bool in_sub_frame;
  } cases[] = {
      {"marrowdesk-app://localhost/tools", false},
      {"marrowdesk-app://localhost/", false},
      {"MARROWDESK-APP://localhost/tools/", false},
      {"marrowdesk-app://other-host/tools", false},
      {"marrowdesk-app:tools", false},
      {"http://localhost:4444/widgets/board", true},
      {"https://example.com/widget.html", true},
      {"about:srcdoc", true},
      {"about:blank", true},
      {"data:text/html,<p>x</p>", true},
      {"", true},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(frame_may_show(c.url, true)) << c.url;
    EXPECT_EQ(frame_may_show(c.url, false), c.in_sub_frame) << c.url;
  }
}

TEST(PermissionTable, TheEmbeddedTableGrantsExactlyTheListedKeysToTheMainWindow) {
  // The table is pinned as a whole, so a changed grant or a widened scope fails here until the
  // test is changed with it. The count is 111 + 4 + 2, the last two being interface|settings and
  // interface|set_theme.
  const PermissionTable& table = window_permissions();
  // the 111 of the shell services, the credential store's four and the interface's settings
  EXPECT_EQ(table.keys.size(), 117u);
  EXPECT_EQ(table.windows, std::vector<std::string>{"main"});
  EXPECT_TRUE(table.local_pages_only);
  EXPECT_EQ(table.file_scope, std::vector<std::string>{"$TEMP/*"});
  EXPECT_EQ(table.url_scope, (std::vector<std::string>{"mailto:*", "tel:*", "http://*", "https://*"}));
}

TEST(PermissionTable, BrokenTablesAreRefused) {
  EXPECT_FALSE(parse_permission_table("{"));
  // The same command listed twice under one plugin.
  EXPECT_FALSE(parse_permission_table(R"({"windows": ["main"], "grants": {"fs": ["read_file", "read_file"]},
      "scopes": {"files": [], "urls": []}})"));
  // A scoped argument may only name a granted key. Here the grants are empty, so fs|write_file has
  // nothing to narrow.
  EXPECT_FALSE(parse_permission_table(R"({"windows": ["main"], "grants": {},
      "scopes": {"files": [], "urls": []}, "scoped_arguments": {"fs|write_file": {"path": "files"}}})"));
}

TEST(PluginCallCheck, GrantedKeysPassAndOthersAreRefused) {
  for (const char* key : {"plugin:event|listen", "plugin:event|unlisten", "plugin:updater|check",
                          "plugin:updater|download_and_install", "plugin:process|restart", "plugin:app|version",
                          "plugin:window|set_focus", "plugin:fs|scope-app-index", "plugin:deep-link|get_current",
                          "plugin:interface|settings", "plugin:interface|set_theme"}) {
    EXPECT_TRUE(call(key)) << key;
  }
  // Besides commands that are not granted, these are keys of the wrong shape: no command after the
  // plugin, nothing around the bar, or no plugin prefix. "plugin:Event|listen" shows that keys are
  // compared with their case.
  for (const char* key : {"plugin:fs|write_file", "plugin:fs|write_text_file", "plugin:fs|remove", "plugin:fs|rename",
                          "plugin:shell|execute", "plugin:shell|spawn", "plugin:process|kill", "plugin:event",
                          "plugin:|", "get_app_version", "plugin:Event|listen"}) {
    auto result = call(key);
    EXPECT_FALSE(result) << key;
  }
  EXPECT_EQ(call("plugin:fs|write_file").error(), "plugin:fs|write_file not allowed: the permission is not granted");
}

TEST(PluginCallCheck, OnlyTheMainWindowShowingTheApplicationsOwnPagesIsGranted) {
  // The page and the key would pass; only the window label differs from "main".
  EXPECT_FALSE(check_plugin_call("settings", kPage, "plugin:event|listen", json::object()));
  EXPECT_FALSE(check_plugin_call("", kPage, "plugin:event|listen", json::object()));
  // The origin may stand alone or be followed by a path, a query or a fragment.
  for (const char* page : {"marrowdesk-app://localhost", "marrowdesk-app://localhost/", "marrowdesk-app://localhost/?csp=strict",
                           "marrowdesk-app://localhost/chat/index.html#top"}) {
    EXPECT_TRUE(check_plugin_call("main", page, "plugin:event|listen", json::object())) << page;
  }
  for (const char* page : {"https://example.org/", "http://127.0.0.1:9000/", "marrowdesk-app://localhost.example.org/",
                           "marrowdesk-app://localhost:8080/", "marrowdesk-app://localhostx/", "marrowdesk-app://user@localhost/",
                           "blob:marrowdesk-app://localhost/0f1e", "about:blank", "", "MARROWDESK-APP://localhost/"}) {
    EXPECT_FALSE(check_plugin_call("main", page, "plugin:event|listen", json::object())) << page;
  }
}

class FileScope : public ::testing::Test {
 protected:
  // The folders are declared before the variables because those take their value from temp.path().
  // Members are destroyed in reverse order, so the variables go first and the folders after them.
  test::TempDir temp;
  test::TempDir outside;
  test::ScopedEnv tmpdir{"TMPDIR", temp.path().string()};
  test::ScopedEnv tmp{"TMP", temp.path().string()};  // the temporary folder's variable on Windows

  Result<void> read(const fs::path& path) { return call("plugin:fs|read_file", {{"path", path.string()}}); }
};

TEST_F(FileScope, AFileDirectlyInsideTheTemporaryFolderIsReadable) {
  fs::path archive = temp.write("zandor_deploy_3f2b8c1e-5d4a-4e8f-9b6c-2a1d0e7f8c9b.zip", "PK");
  EXPECT_TRUE(read(archive));
  // The scope check hands back the canonical path, with links resolved, and not the text it was
  // given.
  auto resolved = resolve_file_in_scope(window_permissions().file_scope, archive.string());
  ASSERT_TRUE(resolved) << resolved.error();
  EXPECT_EQ(*resolved, fs::canonical(archive));
  // The file need not exist to be in scope. Its folder decides, so a page can ask about a name
  // that is still free.
  EXPECT_TRUE(call("plugin:fs|exists", {{"path", (temp / "not-yet-there.txt").string()}}));
}

TEST_F(FileScope, SubfoldersOtherFoldersAndTheFolderItselfAreRefused) {
  fs::path nested = temp.write("sub/report.zip", "PK");
  fs::path elsewhere = outside.write("secret.txt", "x");
  for (const fs::path& path : {nested, elsewhere, temp.path(), temp.path() / "sub", temp.path() / ".." / "x",
                               fs::path("relative.zip"), fs::path("")}) {
    auto result = read(path);
    EXPECT_FALSE(result) << path;
  }
  // The message repeats the path as the caller gave it.
  EXPECT_EQ(read(nested).error(), "forbidden path: " + nested.string());
  EXPECT_FALSE(call("plugin:fs|read_dir", {{"path", (temp / "sub").string()}}));
  EXPECT_FALSE(call("plugin:fs|read_file", json::object()));
  EXPECT_FALSE(call("plugin:fs|read_file", {{"path", 7}}));
  EXPECT_FALSE(call("plugin:fs|read_file", {{"path", "file://" + (temp / "a.zip").string()}}));
}

TEST_F(FileScope, LinksAreJudgedByWhereTheyLead) {
  fs::path nested = temp.write("sub/report.zip", "PK");
  fs::path elsewhere = outside.write("secret.txt", "x");
  // Both links lie directly in the temporary folder, so their own paths would match the scope.
  // Only their targets, one level too deep and in another folder, make them refused.
  fs::create_symlink(nested, temp / "to-subfolder.zip");
  fs::create_symlink(elsewhere, temp / "to-outside.txt");
  // The target does not exist, so the link leads nowhere that could be judged. It must not pass as
  // a file that is merely not there yet, which the exists call above accepts.
  fs::create_symlink(outside / "missing.txt", temp / "dangling.txt");
  EXPECT_FALSE(read(temp / "to-subfolder.zip"));
  EXPECT_FALSE(read(temp / "to-outside.txt"));
  EXPECT_FALSE(read(temp / "dangling.txt"));

  // A file reached through a link to the temporary folder itself is directly inside it.
  fs::path direct = temp.write("direct.zip", "PK");
  fs::create_directory_symlink(temp.path(), outside / "temp-link");
  EXPECT_TRUE(read(outside / "temp-link" / "direct.zip"));
  EXPECT_TRUE(read(direct));
}

TEST_F(FileScope, ATemporaryFolderReachedThroughALinkStillMatches) {
  fs::create_directory_symlink(temp.path(), outside / "tmp-link");
  // Replaces the fixture's TMPDIR for this test with a path that runs through a link. Both
  // spellings below must pass, so the scope's folder has to be resolved in the same way as the
  // file's path.
  test::ScopedEnv linked{"TMPDIR", (outside / "tmp-link").string()};
  fs::path archive = temp.write("a.zip", "PK");
  EXPECT_TRUE(read(outside / "tmp-link" / "a.zip"));
  EXPECT_TRUE(read(archive));
}

TEST(UrlScope, WebMailAndPhoneAddressesOpenAndOthersAreRefused) {
  for (const char* key : {"plugin:opener|open_url", "plugin:shell|open"}) {
    // The two commands carry the address under different argument names, and each must be checked
    // under its own.
    const char* argument = std::string_view(key) == "plugin:shell|open" ? "path" : "url";
    for (const char* url : {"https://example.org/docs", "http://127.0.0.1:3000/", "mailto:team@example.org", "tel:+4930123"}) {
      EXPECT_TRUE(call(key, {{argument, url}})) << key << " " << url;
    }
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.org/", "/usr/bin/xterm",
                            "smb://host/share", "", "https:", "marrowdesk://oauth/callback"}) {
      EXPECT_FALSE(call(key, {{argument, url}})) << key << " " << url;
    }
    EXPECT_FALSE(call(key)) << "missing argument of " << key;
  }
  EXPECT_FALSE(call("plugin:opener|reveal_item_in_dir", {{"paths", {"/tmp"}}}));
}

}  // namespace
}  // namespace md::shell::permissions
