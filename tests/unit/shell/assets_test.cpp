/*
 * Checks the interface files embedded in the program against the built web folder and against each
 * other. A request path goes through find_embedded_asset, which tries several names and ends at
 * the start page, while embedded_asset_at takes an exact table path and can fail. On top of these
 * the tests compare bodies, content types and script hashes, and follow the references inside the
 * HTML shells. They need the source tree at hand, because the expected bodies are read from
 * web/out.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>

#include "shell/assets/asset_lookup.h"
#include "shell/assets/content_type.h"
#include "shell/assets/embedded_table.h"
#include "shell/assets/script_hash.h"
#include "support/test_support.h"

namespace md::shell::assets {
namespace {

// A helper that returns a value cannot use ASSERT, so a failed lookup is recorded and an empty
// path returned.
std::string served_path(std::string_view request) {
  auto asset = find_embedded_asset(request);
  EXPECT_TRUE(asset) << asset.error();
  return asset ? asset->path : "";
}

std::string body_at(std::string_view table_path) {
  auto asset = embedded_asset_at(table_path);
  EXPECT_TRUE(asset) << asset.error();
  return asset ? asset->body : "";
}

TEST(EmbeddedAssets, RequestPathsFindTheirFiles) {
  // A path is tried as a file, then with .html, then as a folder with index.html. /404 shows the
  // order: both 404.html and 404/index.html exist, and the first is served. Unknown routes, a bad
  // escape such as %zz and a doubled slash end at the start page.
  const std::pair<const char*, const char*> cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"/chat", "/chat/index.html"},
      {"/chat/", "/chat/index.html"},
      {"/chat/index.html", "/chat/index.html"},
      {"/chat/index.txt", "/chat/index.txt"},
      {"/auth/callback", "/auth/callback/index.html"},
      {"/test%2Dcases/", "/test-cases/index.html"},
      {"/404", "/404.html"},
      {"/404/", "/404.html"},
      {"/favicon.ico", "/index.html"},
      {"/no/such/route", "/index.html"},
      {"/chat//", "/index.html"},
      {"/%zz", "/index.html"},
      {"/_next/static/marrowdesk-build/_buildManifest.js", "/_next/static/marrowdesk-build/_buildManifest.js"},
  };
  for (const auto& [request, path] : cases) EXPECT_EQ(served_path(request), path) << request;
  // The exact lookup has no fallback, which shows that /favicon.ico above was answered by the
  // start page.
  EXPECT_FALSE(embedded_asset_at("/favicon.ico"));
}

// Since the two are the same, it makes no difference to the reader which one a request for /404
// gets.
TEST(EmbeddedAssets, TheTwoNotFoundFilesAreIdentical) {
  std::string flat = body_at("/404.html");
  EXPECT_FALSE(flat.empty());
  EXPECT_EQ(flat, body_at("/404/index.html"));
}

TEST(EmbeddedAssets, EveryFileIsServedDecompressedWithTheTypeOfItsExtension) {
  const std::filesystem::path out = MD_SOURCE_DIR "/web/out";
  std::set<std::string> types;
  for (const EmbeddedFile& file : embedded_files()) {
    auto asset = embedded_asset_at(file.path);
    ASSERT_TRUE(asset) << asset.error();
    // The leading slash is cut off because joining a path that starts at the root would replace
    // the folder.
    EXPECT_EQ(asset->body, test::read_file(out / std::string(file.path.substr(1)))) << file.path;
    EXPECT_EQ(asset->content_type, content_type_for_path(file.path));
    types.insert(asset->content_type);
  }
  // Guards the loop above: it would prove little if a kind of file were missing from the table.
  for (const char* type : {"text/html; charset=utf-8", "text/plain; charset=utf-8", "text/javascript; charset=utf-8",
                           "text/css; charset=utf-8", "font/woff", "font/woff2"}) {
    EXPECT_TRUE(types.count(type)) << type;
  }
  // Only the last extension counts, so x.tar.gz is looked up as gz and, like a name without
  // extension, gets the general binary type.
  const std::pair<const char*, const char*> types_by_name[] = {
      {"/assets/logo.png", "image/png"}, {"/assets/model-logos/openai.webp", "image/webp"},
      {"/assets/model-logos/elevenlabs.svg", "image/svg+xml"}, {"/a.woff2", "font/woff2"},
      {"/readme", "application/octet-stream"}, {"/x.tar.gz", "application/octet-stream"}};
  for (const auto& [name, type] : types_by_name) EXPECT_EQ(content_type_for_path(name), type) << name;
}

TEST(EmbeddedAssets, TheSevenImagesAreEmbedded) {
  std::set<std::string> images;
  for (const EmbeddedFile& file : embedded_files()) {
    if (content_type_for_path(file.path).starts_with("image/")) images.insert(std::string(file.path));
  }
  const std::set<std::string> expected = {
      "/assets/logo.png",
      "/assets/in-app.png",
      "/assets/model-logos/gemini.webp",
      "/assets/model-logos/openai.webp",
      "/assets/model-logos/hugging-face.png",
      "/assets/model-logos/openrouter-icon.webp",
      "/assets/model-logos/elevenlabs.svg",
  };
  // Compared as whole sets, so an image added to the build fails here just as a missing one does.
  EXPECT_EQ(images, expected);
}

TEST(EmbeddedAssets, EveryServedScriptIsInTheHashList) {
  // The SHA-256 of "abc" is a published test value, so this checks the digest and the base64 form
  // independently of the embedded files.
  EXPECT_EQ(script_hash_source("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
  auto listed = embedded_script_hashes();
  std::size_t scripts = 0;
  for (const EmbeddedFile& file : embedded_files()) {
    if (!file.path.ends_with(".js")) continue;
    ++scripts;
    std::string hash = script_hash_source(body_at(file.path));
    // Two quotes, the 7 characters of sha256- and 44 of base64 for 32 bytes make 53.
    EXPECT_EQ(hash.size(), 53u);
    EXPECT_NE(std::find(listed.begin(), listed.end(), hash), listed.end()) << file.path;
  }
  EXPECT_GT(scripts, 0u);
  // One entry per script: a hash left over from a removed script would make the list longer.
  EXPECT_EQ(listed.size(), scripts);
}

TEST(EmbeddedAssets, EveryScriptAndStylesheetARouteShellNamesIsEmbedded) {
  // The raw string needs its own delimiter because the pattern contains a parenthesis followed by
  // a quote. The first group is the path without its quotes.
  const std::regex reference(R"re((?:src|href)="(/_next/[^"]+)")re");
  std::size_t shells = 0;
  for (const EmbeddedFile& file : embedded_files()) {
    if (!file.path.ends_with(".html")) continue;
    ++shells;
    std::string html = body_at(file.path);
    // The iterator points into html, so the text has to be a named variable that lives through the
    // loop.
    for (std::sregex_iterator it(html.begin(), html.end(), reference), end; it != end; ++it) {
      // A file that is not embedded would come back as /index.html, so the served path must equal
      // the one asked for.
      EXPECT_EQ(served_path((*it)[1].str()), (*it)[1].str()) << "named by " << file.path;
    }
  }
  EXPECT_GE(shells, 15u);
}

TEST(EmbeddedAssets, EveryRouteShellCarriesTheStrictPolicySwitchFirst) {
  const std::string root = body_at("/index.html");
  for (const char* shell : {"/index.html", "/chat/index.html", "/settings/index.html", "/404.html"}) {
    const std::string body = body_at(shell);
    // Both searches give the first match, so equal positions put the script directly behind the
    // opening head tag.
    EXPECT_EQ(body.find("<head><script>"), body.find("<head>")) << shell << ": the switch is the head's first element";
    EXPECT_NE(body.find("csp=strict"), std::string::npos) << shell;
  }
  for (const char* text : {"<title>Marrowdesk - MCP Development Suite</title>", "lang=\"en\"", "#0E0F14", "Loading...",
                           "sidebar_collapsed", "min-h-screen font-sans bg-background text-foreground"}) {
    EXPECT_NE(root.find(text), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace md::shell::assets
