// Each request arrives as the imported document describes it: bodies in their media types, API
// keys where each operation's scheme puts them, path values that keep the path's shape, styled
// values, server variables, Postman raw URLs, and tool names that MCP clients take. The tools are
// called over MCP on the generated server started over stdio.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "imported_document_support.h"
#include "util/text.h"

namespace md::generate_spec {
namespace {

using namespace test;
using Params = std::multimap<std::string, std::string>;

// The request's Content-Type when it begins with `type` and is the only one (headers of one name
// in two cases would arrive joined by a comma).
bool sole_content_type(const SeenRequest& request, const std::string& type) {
  const std::string sent = header_of(request, "Content-Type");
  return starts_with(sent, type) && sent.find(',') == std::string::npos && sent.find(" | ") == std::string::npos;
}

// The parts of a multipart body, each as "name=content" or "name(filename)=content", in order.
std::vector<std::string> parts_of(const SeenRequest& request) {
  std::vector<std::string> parts;
  for (const auto& [name, part] : request.files) {
    parts.push_back(name + (part.filename.empty() ? "" : "(" + part.filename + ")") + "=" + part.content);
  }
  return parts;
}

TEST_F(ImportedDocument, OpenApiBodiesGoOutInTheirMediaType) {
  ASSERT_NO_FATAL_FAILURE(generate("openapi-request-bodies"));
  const json patch = json::array({{{"op", "replace"}, {"path", "/spec/replicas"}, {"value", 3}}});
  const json users = json::array({{{"username", "a"}}, {{"username", "b"}}});
  call_over_mcp(json::array({
      {{"name", "get_token"},
       {"arguments", {{"grant_type", "client_credentials"}, {"client_id", "app 1"}, {"client_secret", "s&cret"},
                      {"scope", "read write"}, {"resource", {"a", "b"}}}}},
      {{"name", "save_settings"}, {"arguments", {{"body", {{"theme", "dark"}, {"lang", "en gb"}}}}}},
      {{"name", "upload_photo"},
       {"arguments", {{"petId", 7}, {"caption", "front"}, {"photo", "PNG\x01" "data"}, {"tags", {"a", "b"}},
                      {"meta", {{"w", 1}}}}}},
      {{"name", "put_file"}, {"arguments", {{"name", "report.bin"}, {"body", "raw\x01" "bytes"}}}},
      {{"name", "put_avatar"}, {"arguments", {{"id", "me"}, {"body", "GIF89a"}}}},
      {{"name", "add_note"}, {"arguments", {{"body", "hello\nworld"}}}},
      {{"name", "list_notes"}, {"arguments", json::object()}},
      {{"name", "patch_deployment"}, {"arguments", {{"name", "web"}, {"body", patch}}}},
      {{"name", "create_users_with_array_input"}, {"arguments", {{"body", users}}}},
      {{"name", "add_to_counter"}, {"arguments", {{"id", "c"}, {"body", 0}}}},
      {{"name", "set_flag"}, {"arguments", {{"id", "f"}, {"body", false}}}},
      {{"name", "set_label"}, {"arguments", {{"id", "l"}, {"body", "blue"}}}},
      {{"name", "add_node"}, {"arguments", {{"body", {{"@id", "n1"}}}}}},
      {{"name", "add_report"}, {"arguments", {{"body", {{"a", 1}}}}}},
      {{"name", "put_file"}, {"arguments", {{"name", ".."}, {"body", "up"}}}},
  }));
  auto seen = api_.seen();
  ASSERT_EQ(seen.size(), 15u);

  EXPECT_EQ(line_of(seen[0]), "POST /base/oauth/token");
  EXPECT_TRUE(sole_content_type(seen[0], "application/x-www-form-urlencoded")) << seen[0].content_type;
  EXPECT_EQ(seen[0].body, "grant_type=client_credentials&client_id=app+1&client_secret=s%26cret&scope=read+write"
                          "&resource=a&resource=b");
  EXPECT_TRUE(sole_content_type(seen[1], "application/x-www-form-urlencoded")) << seen[1].content_type;
  EXPECT_EQ(seen[1].body, "lang=en+gb&theme=dark");

  EXPECT_EQ(line_of(seen[2]), "POST /base/pets/7/photos");
  EXPECT_TRUE(sole_content_type(seen[2], "multipart/form-data; boundary=")) << seen[2].content_type;
  EXPECT_EQ(parts_of(seen[2]), (std::vector<std::string>{"caption=front", "meta={\"w\":1}",
                                                          "photo(photo)=PNG\x01" "data", "tags=a", "tags=b"}));

  // The last goes around fetch, which would resolve its path's "..".
  const std::vector<std::tuple<std::size_t, std::string, std::string, std::string>> raw = {
      {3, "PUT /base/files/report.bin", "application/octet-stream", "raw\x01" "bytes"},
      {4, "PUT /base/avatars/me", "application/octet-stream", "GIF89a"},
      {5, "POST /base/notes", "text/plain", "hello\nworld"},
      {14, "PUT /base/files/%2E%2E", "application/octet-stream", "up"},
  };
  for (const auto& [at, line, type, body] : raw) {
    EXPECT_EQ(line_of(seen[at]), line);
    EXPECT_EQ(header_of(seen[at], "Content-Type"), type) << line;
    EXPECT_EQ(seen[at].body, body) << line;
  }

  EXPECT_EQ(line_of(seen[6]), "GET /base/notes");
  EXPECT_EQ(header_of(seen[6], "Content-Type"), "(none)");
  EXPECT_EQ(seen[6].body, "");

  const std::vector<std::tuple<std::string, std::string, json>> json_bodies = {
      {"PATCH /base/deployments/web", "application/json-patch+json", patch},
      {"POST /base/users/createWithArray", "application/json", users},
      {"POST /base/counters/c/add", "application/json", 0},
      {"PUT /base/flags/f", "application/json", false},
      {"PUT /base/labels/l", "application/json", "blue"},
      {"POST /base/graph", "application/ld+json", {{"@id", "n1"}}},
      {"POST /base/reports", "application/json", {{"a", 1}}},
  };
  for (std::size_t i = 0; i < json_bodies.size(); ++i) {
    const auto& [line, type, body] = json_bodies[i];
    const SeenRequest& request = seen[7 + i];
    EXPECT_EQ(line_of(request), line);
    EXPECT_EQ(header_of(request, "Content-Type"), type) << line;
    EXPECT_EQ(json::parse(request.body.empty() ? "null" : request.body), body) << line;
  }
}

// The document's key scheme is a header named api_key: an operation that requires it gets the key
// there; one that requires only OAuth 2 sends the header only when the caller gives it, and one
// without any requirement gets none. "." and ".." stay path values.
TEST_F(ImportedDocument, SwaggerPetstoreKeysBodiesAndPathValues) {
  ASSERT_NO_FATAL_FAILURE(generate("swagger2-petstore-keys", "api-key"));
  call_over_mcp(json::array({
                    {{"name", "get_pet_by_id"}, {"arguments", {{"petId", 1}}}},
                    {{"name", "delete_pet"}, {"arguments", {{"petId", 2}, {"api_key", "caller-key"}}}},
                    {{"name", "delete_pet"}, {"arguments", {{"petId", 3}}}},
                    {{"name", "create_users_with_array_input"},
                     {"arguments", {{"body", json::array({{{"id", 1}, {"username", "a"}}})}}}},
                    {{"name", "logout_user"}, {"arguments", json::object()}},
                    {{"name", "get_user_by_name"}, {"arguments", {{"username", ".."}}}},
                    {{"name", "get_user_by_name"}, {"arguments", {{"username", "."}}}},
                    {{"name", "get_user_by_name"}, {"arguments", {{"username", "a.b"}}}},
                    {{"name", "get_user_by_name"}, {"arguments", {{"username", "..."}}}},
                }),
                {{"API_KEY", "env-key"}});
  auto seen = api_.seen();
  ASSERT_EQ(seen.size(), 9u);
  EXPECT_EQ(targets(), (std::vector<std::string>{"GET /base/pet/1", "DELETE /base/pet/2", "DELETE /base/pet/3",
                                                 "POST /base/user/createWithArray", "GET /base/user/logout",
                                                 "GET /base/user/%2E%2E", "GET /base/user/%2E", "GET /base/user/a.b",
                                                 "GET /base/user/..."}));
  const std::vector<std::string> keys = {"env-key", "caller-key", "(none)", "(none)", "(none)",
                                         "(none)",  "(none)",     "(none)",  "(none)"};
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(header_of(seen[i], "api_key"), keys[i]) << seen[i].target;
    EXPECT_EQ(header_of(seen[i], "X-API-Key"), "(none)") << seen[i].target;
  }
  EXPECT_EQ(header_of(seen[3], "Content-Type"), "application/json");
  EXPECT_EQ(json::parse(seen[3].body), json::array({{{"id", 1}, {"username", "a"}}}));
}

// Each operation's own requirement decides, else the document's header key: a query key, a
// cookie key, a header key, none for an operation with an empty requirement; a value the caller
// gave for the key's own parameter is the one sent. (The test server decodes cookie and header
// values.)
TEST_F(ImportedDocument, ApiKeysFollowEachOperationsScheme) {
  ASSERT_NO_FATAL_FAILURE(generate("openapi-security-per-operation", "api-key"));
  call_over_mcp(json::array({
                    {{"name", "list_reports"}, {"arguments", json::object()}},
                    {{"name", "list_reports"}, {"arguments", {{"apiKey", "mine"}}}},
                    {{"name", "get_account"}, {"arguments", json::object()}},
                    {{"name", "get_account"}, {"arguments", {{"session", "s-2"}}}},
                    {{"name", "get_status"}, {"arguments", json::object()}},
                    {{"name", "get_version"}, {"arguments", json::object()}},
                    {{"name", "get_admin"}, {"arguments", json::object()}},
                    {{"name", "get_admin"}, {"arguments", {{"x_key", "own"}}}},
                }),
                {{"API_KEY", "k 1"}});
  auto seen = api_.seen();
  ASSERT_EQ(seen.size(), 8u);
  EXPECT_EQ(targets(), (std::vector<std::string>{"GET /base/reports?apiKey=k+1", "GET /base/reports?apiKey=mine",
                                                 "GET /base/account", "GET /base/account", "GET /base/status",
                                                 "GET /base/version", "GET /base/admin", "GET /base/admin"}));
  const std::vector<std::pair<std::string, std::string>> cookie_and_header = {
      {"(none)", "(none)"},        {"(none)", "(none)"}, {"session=k 1", "(none)"}, {"session=s-2", "(none)"},
      {"(none)", "(none)"},        {"(none)", "k 1"},    {"(none)", "k 1"},           {"(none)", "own"},
  };
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(header_of(seen[i], "Cookie"), cookie_and_header[i].first) << i;
    EXPECT_EQ(header_of(seen[i], "X-Key"), cookie_and_header[i].second) << i;
  }
}

// The server URL's variables take their defaults (the first enum value without one), in the
// tools' base URL and the environment template.
TEST_F(ImportedDocument, ServerVariablesTakeTheirDefaults) {
  ASSERT_NO_FATAL_FAILURE(generate("openapi-path-shapes", "none", "http://api.example.com:8080"));
  call_over_mcp(json::array({{{"name", "get_file"}, {"arguments", {{"folder", "a"}, {"name", "b"}}}}}));
  EXPECT_EQ(targets(), (std::vector<std::string>{"GET /ds-api/v2/files/a/b"}));
  EXPECT_TRUE(contains(md::test::read_file(project_ / ".env.example"), "\nAPI_BASE_URL=" + origin() + "/ds-api/v2\n"));
}

// A path's fragment is left out, so the query follows the path; "." and ".." stay values; arrays
// and objects in the path, headers and cookies are written as their styles say.
TEST_F(ImportedDocument, FragmentsDotsAndStyledValues) {
  ASSERT_NO_FATAL_FAILURE(generate("openapi-path-shapes"));
  const json point = {{"R", 100}, {"G", 200}};
  call_over_mcp(json::array({
      {{"name", "untag_resource"}, {"arguments", {{"resourceArn", "arn:x"}, {"tagKeys", {"a", "b"}}}}},
      {{"name", "untag_resource"}, {"arguments", {{"resourceArn", ".."}, {"tagKeys", {"k"}}}}},
      {{"name", "get_file"}, {"arguments", {{"folder", ".."}, {"name", "."}}}},
      {{"name", "get_file"}, {"arguments", {{"folder", "a.b"}, {"name", "..."}}}},
      {{"name", "get_color"}, {"arguments", {{"color", {"blue", "black"}}, {"point", point}}}},
      {{"name", "get_labelled"}, {"arguments", {{"label", {"a", "b"}}, {"id", point}}}},
      {{"name", "get_matrix"}, {"arguments", {{"m", {"x", "y z"}}}}},
      {{"name", "send_headers"}, {"arguments", {{"X_Color", point}, {"X_Point", point}, {"X_Tags", {"a", "b"}}}}},
      {{"name", "send_cookies"}, {"arguments", {{"prefs", point}, {"ids", {1, 2}}, {"plain", "p q"}}}},
  }));
  auto seen = api_.seen();
  ASSERT_EQ(seen.size(), 9u);
  // The test's JSON sorts object keys, so the tools are given G before R.
  EXPECT_EQ(targets(), (std::vector<std::string>{
                           "DELETE /base/tags/arn%3Ax?tagKeys=a&tagKeys=b",
                           "DELETE /base/tags/%2E%2E?tagKeys=k",
                           "GET /base/files/%2E%2E/%2E",
                           "GET /base/files/a.b/...",
                           "GET /base/colors/blue,black/G,200,R,100",
                           "GET /base/labels/.a.b/items/;G=200;R=100",
                           "GET /base/matrix/;m=x,y%20z",
                           "GET /base/headers",
                           "GET /base/cookies",
                       }));
  EXPECT_EQ(header_of(seen[7], "X-Color"), "G,200,R,100");
  EXPECT_EQ(header_of(seen[7], "X-Point"), "G=200,R=100");
  EXPECT_EQ(header_of(seen[7], "X-Tags"), "a,b");
  EXPECT_EQ(header_of(seen[8], "Cookie"), "prefs=G,200,R,100; ids=1; ids=2; plain=p q");
}

// A leading {{baseUrl}} is the base URL and a raw query becomes query parameters; form bodies go
// out as forms whatever Content-Type entry the request lists, and a raw body in that entry's type.
TEST_F(ImportedDocument, PostmanRawUrlsAndBodies) {
  ASSERT_NO_FATAL_FAILURE(generate("postman-bodies-and-urls"));
  json output = call_over_mcp(json::array({
      {{"name", "get_pet"}, {"arguments", json::object()}},
      {{"name", "find_pets"}, {"arguments", {{"status", "sold"}, {"limit", "2"}}}},
      {{"name", "get_token"}, {"arguments", {{"grant_type", "client_credentials"}, {"client_id", "c 1"}}}},
      {{"name", "upload_photo"}, {"arguments", {{"petId", "1"}, {"caption", "front"}, {"photo", "PNGdata"}}}},
      {{"name", "create_order"}, {"arguments", {{"body", {{"data", {{"type", "orders"}}}}}}}},
      {{"name", "add_note"}, {"arguments", {{"body", "remember the milk"}}}},
      {{"name", "tag_pets"}, {"arguments", {{"body", {"a", "b"}}}}},
  }));
  auto seen = api_.seen();
  ASSERT_EQ(seen.size(), 7u);
  EXPECT_EQ(targets(), (std::vector<std::string>{
                           "GET /base/pet/42", "GET /base/pet/findByStatus?status=sold&limit=2",
                           "POST /base/oauth/token", "POST /base/pet/1/photos", "POST /base/orders", "POST /base/notes",
                           "PUT /base/pet/tags"}));
  EXPECT_EQ(header_of(seen[0], "Content-Type"), "(none)");
  EXPECT_TRUE(sole_content_type(seen[2], "application/x-www-form-urlencoded"))
      << header_of(seen[2], "Content-Type");
  EXPECT_EQ(seen[2].body, "grant_type=client_credentials&client_id=c+1");
  EXPECT_TRUE(sole_content_type(seen[3], "multipart/form-data; boundary="))
      << header_of(seen[3], "Content-Type");
  EXPECT_EQ(parts_of(seen[3]), (std::vector<std::string>{"caption=front", "photo(photo)=PNGdata"}));
  EXPECT_EQ(header_of(seen[4], "Content-Type"), "application/vnd.api+json");
  EXPECT_EQ(json::parse(seen[4].body), json({{"data", {{"type", "orders"}}}}));
  EXPECT_EQ(header_of(seen[5], "Content-Type"), "text/plain");
  EXPECT_EQ(seen[5].body, "remember the milk");
  EXPECT_EQ(header_of(seen[6], "Content-Type"), "application/json");
  EXPECT_EQ(json::parse(seen[6].body), json({"a", "b"}));
}

// Names past 64 characters are cut, with a short hash of the whole name that keeps them apart;
// names that fit stay, and the same operation gets the same short name in another project.
TEST_F(ImportedDocument, LongToolNamesFitWithinSixtyFourCharacters) {
  ASSERT_NO_FATAL_FAILURE(generate("openapi-long-names"));
  json listed = call_over_mcp(json::array());
  std::vector<std::string> names = listed["tools"];
  ASSERT_EQ(names.size(), 7u) << listed.dump();
  const std::string a = "groups_group_transitive_members_as_directory_role_get_member_of_count_by_ref";
  const std::string upload = "users_user_calendar_events_instances_attachments_create_upload";
  const std::string uploads = upload + "s";
  EXPECT_EQ(names[2], "sites_site_onenote_notebooks_section_groups_section_pages_copy_1");
  EXPECT_EQ(names[3], upload);
  EXPECT_EQ(names[4], upload + "_2");
  EXPECT_EQ(names[5], uploads);
  std::set<std::string> unique(names.begin(), names.end());
  EXPECT_EQ(unique.size(), names.size());
  for (const std::string& name : names) EXPECT_LE(name.size(), 64u) << name;
  for (std::size_t i : {0, 1}) EXPECT_TRUE(starts_with(names[i], a.substr(0, 55) + "_")) << names[i];
  EXPECT_TRUE(starts_with(names[6], uploads.substr(0, 55) + "_")) << names[6];

  // The cut form is the name's own: the operation alone gives it too.
  ProjectNames alone;
  EXPECT_EQ(alone.tool(groups_.front().operations[1].api).tool, names[1]);

  json calls = json::array();
  for (const std::string& name : names) calls.push_back({{"name", name}, {"arguments", {{"id", "g"}}}});
  call_over_mcp(calls);
  EXPECT_EQ(targets(), (std::vector<std::string>{"GET /base/groups/g/members/$count", "GET /base/groups/g/members",
                                                 "POST /base/sites/g/copy", "POST /base/users/g/uploads/1",
                                                 "PUT /base/users/g/uploads/2", "POST /base/users/g/uploads/3",
                                                 "PUT /base/users/g/uploads/4"}));
}

}  // namespace
}  // namespace md::generate_spec
