// Requests as the documents' own rules have them, where real documents write what the plain
// reading gets wrong: bodies of GET and HEAD, header parameters the rules ignore, media ranges and
// the bodies under them, JSON Patch, nested and delimited values, values that keep reserved
// characters, arrays of files, where an API key goes, blank descriptions and servers that are
// relative or an operation's own. The tools are called over MCP
// on the generated server started over stdio.
#include <gtest/gtest.h>

#include <tuple>
#include <utility>

#include "generate_spec/env_example.h"
#include "imported_document_support.h"
#include "util/text.h"

namespace md::generate_spec {
namespace {

using namespace test;

// A GET or HEAD never carries a body, and its body (here an empty form, a required JSON object
// and a required array) is no input a caller must give.
TEST_F(ImportedDocument, GetAndHeadRequestsSendNoBody) {
  ASSERT_NO_FATAL_FAILURE(generate("openapi-get-bodies-and-headers"));
  call_over_mcp(json::array({
      {{"name", "get_customers"}, {"arguments", {{"email", "a@b.c"}, {"limit", 2}, {"body", json::object()}}}},
      {{"name", "check_customers"}, {"arguments", json::object()}},
      {{"name", "run_test"}, {"arguments", {{"id", "r1"}}}},
  }));
  auto seen = api_.seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(targets(), (std::vector<std::string>{"GET /base/customers?email=a%40b.c&limit=2", "HEAD /base/customers",
                                                 "GET /base/runs/r1"}));
  for (const SeenRequest& request : seen) {
    EXPECT_EQ(request.body, "") << request.target;
    EXPECT_EQ(header_of(request, "Content-Type"), "(none)") << request.target;
    EXPECT_EQ(header_of(request, "Content-Length"), "(none)") << request.target;
  }
}

// Content-Type, Accept and Authorization header parameters are no inputs, and what a caller gives
// for them is not sent: the body gives the Content-Type (a multipart one with its boundary);
// other headers still go.
TEST_F(ImportedDocument, ContentTypeAcceptAndAuthorizationParametersAreLeftOut) {
  ASSERT_NO_FATAL_FAILURE(generate("openapi-get-bodies-and-headers"));
  call_over_mcp(json::array({
      {{"name", "post_customers"},
       {"arguments", {{"content_type", "v0"}, {"Accept", "v0"}, {"Authorization", "Basic eA=="},
                      {"X_Request_Id", "r-1"}, {"body", {{"name", "a"}}}}}},
      {{"name", "scan_image"}, {"arguments", {{"Content_Type", "multipart/form-data"}, {"image", "PNGdata"}}}},
  }));
  auto seen = api_.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(targets(), (std::vector<std::string>{"POST /base/customers", "POST /base/scans"}));
  EXPECT_EQ(header_of(seen[0], "Content-Type"), "application/json");
  EXPECT_EQ(json::parse(seen[0].body), json({{"name", "a"}}));
  EXPECT_EQ(header_of(seen[0], "X-Request-Id"), "r-1");
  const std::string multipart = header_of(seen[1], "Content-Type");
  EXPECT_TRUE(starts_with(multipart, "multipart/form-data; boundary=") && multipart.find(" | ") == std::string::npos)
      << multipart;
  ASSERT_EQ(seen[1].files.size(), 1u);
  EXPECT_EQ(seen[1].files.begin()->second.content, "PNGdata");
  for (const SeenRequest& request : seen) {
    EXPECT_EQ(header_of(request, "Authorization"), "(none)") << request.target;
    EXPECT_NE(header_of(request, "Accept"), "v0") << request.target;
  }
}

// A blank description counts as none: the summary describes the tool, else its method and path.
TEST_F(ImportedDocument, BlankDescriptionsGiveWayToTheSummary) {
  ASSERT_NO_FATAL_FAILURE(generate("openapi-get-bodies-and-headers"));
  const json listed = call_over_mcp(json::array());
  EXPECT_EQ(listed["descriptions"], json({{"get_customers", "List all customers"},
                                          {"post_customers", "Create a customer"},
                                          {"check_customers", "HEAD /customers"},
                                          {"run_test", "Runs the test."},
                                          {"scan_image", "POST /scans"}}));
}

// The first concrete type listed is the Content-Type, not a range before it; a range alone sends
// a JSON value as application/json.
TEST_F(ImportedDocument, MediaRangesAreNeverSent) {
  ASSERT_NO_FATAL_FAILURE(generate("openapi-media-ranges-and-patches"));
  call_over_mcp(json::array({
      {{"name", "create_message"}, {"arguments", {{"body", {{"text", "hi"}}}}}},
      {{"name", "replace_messages"}, {"arguments", {{"body", json::array({{{"text", "a"}}})}}}},
      {{"name", "record_event"}, {"arguments", {{"body", {{"kind", "click"}}}}}},
  }));
  auto seen = api_.seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(targets(), (std::vector<std::string>{"POST /base/messages", "PUT /base/messages", "POST /base/events"}));
  EXPECT_EQ(header_of(seen[0], "Content-Type"), "application/json");
  EXPECT_EQ(json::parse(seen[0].body), json({{"text", "hi"}}));
  EXPECT_EQ(header_of(seen[1], "Content-Type"), "application/json");
  EXPECT_EQ(json::parse(seen[1].body), json::array({{{"text", "a"}}}));
  EXPECT_EQ(header_of(seen[2], "Content-Type"), "application/json");
  EXPECT_EQ(json::parse(seen[2].body), json({{"kind", "click"}}));
}

// An object body under any type goes as JSON, which an API server that takes only JSON and YAML
// accepts.
TEST_F(ImportedDocument, ObjectBodiesUnderAnyTypeGoAsJson) {
  ASSERT_NO_FATAL_FAILURE(generate("openapi-bodies-under-ranges"));
  api_.accept_only({"application/json", "application/yaml"});
  const json deployment = {{"kind", "Deployment"}, {"metadata", {{"name", "web"}}}};
  const json output = call_over_mcp(json::array({
      {{"name", "create_namespaced_deployment"}, {"arguments", {{"namespace", "default"}, {"body", deployment}}}},
  }));
  EXPECT_EQ(output["results"][0]["content"][0]["text"], R"({"answered":"POST"})") << output.dump();
  auto seen = api_.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(line_of(seen[0]), "POST /base/apis/apps/v1/namespaces/default/deployments");
  EXPECT_EQ(header_of(seen[0], "Content-Type"), "application/json");
  EXPECT_EQ(json::parse(seen[0].body), deployment);
}

// A string body of a type that is not JSON is its text, byte for byte: under a range as
// application/octet-stream (a binary one too), else in the concrete type listed beside it.
TEST_F(ImportedDocument, StringBodiesGoAsTheirText) {
  ASSERT_NO_FATAL_FAILURE(generate("openapi-bodies-under-ranges"));
  const std::string text = "hello\nworld \"x\"";
  const std::string bytes = "\x01 caf\xc3\xa9 \\0";
  call_over_mcp(json::array({
      {{"name", "upload_text"}, {"arguments", {{"name", "a.txt"}, {"body", text}}}},
      {{"name", "upload_blob"}, {"arguments", {{"body", bytes}}}},
      {{"name", "create_note"}, {"arguments", {{"body", "# Title\n"}}}},
  }));
  auto seen = api_.seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(targets(), (std::vector<std::string>{"PUT /base/uploads/a.txt", "POST /base/blobs", "POST /base/notes"}));
  const std::vector<std::pair<std::string, std::string>> sent = {
      {"application/octet-stream", text}, {"application/octet-stream", bytes}, {"text/markdown", "# Title\n"}};
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(header_of(seen[i], "Content-Type"), sent[i].first) << seen[i].target;
    EXPECT_EQ(seen[i].body, sent[i].second) << seen[i].target;
  }
}

// A query value that allows reserved characters keeps them (but "#", which would end the address)
// and its percent-encoded octets, every other character encoded; other values are encoded whole.
TEST_F(ImportedDocument, ReservedCharactersOfAllowingValuesStay) {
  ASSERT_NO_FATAL_FAILURE(generate("openapi-reserved-query"));
  call_over_mcp(json::array({
      {{"name", "list_metrics"},
       {"arguments", {{"_filter", "(name.value eq 'Metric1') and $x/y:@!*+,;=[0]&#f%2F%"},
                      {"tags", {"a/b", "c d"}},
                      {"_select", "a b'"}}}},
      {{"name", "list_metrics"}, {"arguments", {{"_select", "(x)"}}}},
  }));
  EXPECT_EQ(targets(), (std::vector<std::string>{
                           "GET /base/metrics?$filter=(name.value%20eq%20'Metric1')%20and%20$x/y:@!*+,;=[0]&%23f%2F%25"
                           "&tags=a/b&tags=c%20d&%24select=a+b%27",
                           "GET /base/metrics?%24select=%28x%29"}));
}

// A JSON Patch takes an array of operations; an object body goes as the merge patch listed beside
// it.
TEST_F(ImportedDocument, JsonPatchBodiesAreArraysOfOperations) {
  ASSERT_NO_FATAL_FAILURE(generate("openapi-media-ranges-and-patches"));
  const json operations = json::array({{{"op", "replace"}, {"path", "/title"}, {"value", "x"}}});
  call_over_mcp(json::array({
      {{"name", "patch_document"}, {"arguments", {{"id", "d1"}, {"body", operations}}}},
      {{"name", "patch_deployment"}, {"arguments", {{"name", "web"}, {"body", {{"spec", {{"replicas", 3}}}}}}}},
  }));
  auto seen = api_.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(targets(), (std::vector<std::string>{"PATCH /base/documents/d1", "PATCH /base/deployments/web"}));
  EXPECT_EQ(header_of(seen[0], "Content-Type"), "application/json-patch+json");
  EXPECT_EQ(json::parse(seen[0].body), operations);
  EXPECT_EQ(header_of(seen[1], "Content-Type"), "application/merge-patch+json");
  EXPECT_EQ(json::parse(seen[1].body), json({{"spec", {{"replicas", 3}}}}));
}

// Each item of a multipart array of binary strings is a file part of its own.
TEST_F(ImportedDocument, MultipartArraysOfFilesSendFileParts) {
  ASSERT_NO_FATAL_FAILURE(generate("openapi-media-ranges-and-patches"));
  call_over_mcp(json::array({
      {{"name", "put_anything_multipart_formdata"}, {"arguments", {{"filename", {"AAA", "BBB"}}, {"note", "n"}}}},
  }));
  auto seen = api_.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(line_of(seen[0]), "PUT /base/anything/multipart");
  std::vector<std::tuple<std::string, std::string, std::string>> parts;
  for (const auto& [name, part] : seen[0].files) parts.emplace_back(name, part.filename, part.content);
  EXPECT_EQ(parts, (std::vector<std::tuple<std::string, std::string, std::string>>{
                       {"filename", "filename", "AAA"}, {"filename", "filename", "BBB"}, {"note", "", "n"}}));
}

// Nested objects and arrays of objects in deepObject form fields and query values are written in
// brackets, each array item by its index.
TEST_F(ImportedDocument, NestedDeepObjectValuesGoInBrackets) {
  ASSERT_NO_FATAL_FAILURE(generate("openapi-nested-values"));
  call_over_mcp(json::array({
      {{"name", "post_customers"},
       {"arguments", {{"cash_balance", {{"settings", {{"reconciliation_mode", "manual"}}}}},
                      {"tax_id_data", json::array({{{"type", "eu_vat"}, {"value", "DE1"}}, {{"type", "gb_vat"}}})},
                      {"email", "a@b.c"}}}},
      {{"name", "search"}, {"arguments", {{"filter", {{"a", {{"b", 1}}}, {"c", {"x", "y"}}}}}}},
  }));
  auto seen = api_.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(line_of(seen[0]), "POST /base/v1/customers");
  EXPECT_EQ(header_of(seen[0], "Content-Type"), "application/x-www-form-urlencoded;charset=UTF-8");
  EXPECT_EQ(seen[0].body,
            "cash_balance%5Bsettings%5D%5Breconciliation_mode%5D=manual"
            "&tax_id_data%5B0%5D%5Btype%5D=eu_vat&tax_id_data%5B0%5D%5Bvalue%5D=DE1&tax_id_data%5B1%5D%5Btype%5D=gb_vat"
            "&email=a%40b.c");
  EXPECT_EQ(line_of(seen[1]), "GET /base/v1/search?filter%5Ba%5D%5Bb%5D=1&filter%5Bc%5D%5B0%5D=x&filter%5Bc%5D%5B1%5D=y");
}

// Query objects of the spaceDelimited and pipeDelimited styles are their keys and values joined.
TEST_F(ImportedDocument, DelimitedQueryObjectsJoinTheirEntries) {
  ASSERT_NO_FATAL_FAILURE(generate("openapi-nested-values"));
  const json color = {{"R", 100}, {"G", 200}, {"B", 150}};
  call_over_mcp(json::array({{{"name", "search"}, {"arguments", {{"space", color}, {"pipe", color}}}}}));
  auto seen = api_.seen();
  ASSERT_EQ(seen.size(), 1u);
  // The test's JSON sorts object keys: B, G, R.
  EXPECT_EQ(seen[0].params, (std::multimap<std::string, std::string>{{"pipe", "B|150|G|200|R|100"},
                                                                      {"space", "B 150 G 200 R 100"}}));
}

// With "API Key" chosen, an operation gets the key where one of its requirements names an API key
// scheme, also beside another scheme or as one alternative, and none where they name only OAuth 2
// or nothing.
TEST_F(ImportedDocument, ApiKeysGoWhereTheRequirementsNameThem) {
  ASSERT_NO_FATAL_FAILURE(generate("openapi-key-requirements", "api-key"));
  call_over_mcp(json::array({
                    {{"name", "list_reports"}, {"arguments", json::object()}},
                    {{"name", "get_account"}, {"arguments", json::object()}},
                    {{"name", "get_either"}, {"arguments", json::object()}},
                    {{"name", "get_both"}, {"arguments", json::object()}},
                    {{"name", "get_public"}, {"arguments", json::object()}},
                }),
                {{"API_KEY", "k-1"}});
  auto seen = api_.seen();
  ASSERT_EQ(seen.size(), 5u);
  const std::vector<std::string> keys = {"(none)", "k-1", "k-1", "k-1", "(none)"};
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(header_of(seen[i], "X-Key"), keys[i]) << seen[i].target;
    EXPECT_EQ(header_of(seen[i], "X-API-Key"), "(none)") << seen[i].target;
    EXPECT_EQ(seen[i].target.find('?'), std::string::npos) << seen[i].target;
  }
}

// A document with schemes but no requirement anywhere: every operation not marked `security: []`
// gets the key in the place of its one API key scheme.
TEST_F(ImportedDocument, SchemesWithoutRequirementsStillGetTheKey) {
  ASSERT_NO_FATAL_FAILURE(generate("openapi-schemes-without-requirements", "api-key"));
  call_over_mcp(json::array({
                    {{"name", "list_items"}, {"arguments", json::object()}},
                    {{"name", "get_health"}, {"arguments", json::object()}},
                }),
                {{"API_KEY", "k 1"}});
  EXPECT_EQ(targets(), (std::vector<std::string>{"GET /base/items?api_key=k+1", "GET /base/health"}));
  for (const SeenRequest& request : api_.seen()) EXPECT_EQ(header_of(request, "X-API-Key"), "(none)");
}

// A Postman request with OAuth 2 gets no key (its own api_key goes as the caller gives it); one
// with API key authentication gets it under the name it gives.
TEST_F(ImportedDocument, PostmanOAuthRequestsGetNoApiKey) {
  ASSERT_NO_FATAL_FAILURE(generate("postman-oauth2-requests", "api-key"));
  call_over_mcp(json::array({
                    {{"name", "list_items"}, {"arguments", {{"api_key", "mine"}}}},
                    {{"name", "get_item"}, {"arguments", json::object()}},
                }),
                {{"API_KEY", "k-1"}});
  auto seen = api_.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(targets(), (std::vector<std::string>{"GET /base/items?api_key=mine", "GET /base/items/1"}));
  EXPECT_EQ(header_of(seen[0], "X-API-Key"), "(none)");
  EXPECT_EQ(header_of(seen[1], "X-API-Key"), "(none)");
  EXPECT_EQ(header_of(seen[1], "X-Token"), "k-1");
}

// A protocol-relative server takes https; a path's or an operation's own server is where its
// requests go, a relative one on the API's address. A base URL that is no absolute address is
// named in .env.example as one to set.
TEST_F(ImportedDocument, RelativeAndOperationServersAreUsed) {
  ASSERT_NO_FATAL_FAILURE(generate("openapi-operation-servers", "none", "https://api.example.com",
                                   {{"https://files.example.com", "/files-host"},
                                    {"https://eu.files.example.com", "/eu-files"}}));
  call_over_mcp(json::array({
      {{"name", "list_customers"}, {"arguments", json::object()}},
      {{"name", "create_file"}, {"arguments", {{"body", {{"a", 1}}}}}},
      {{"name", "list_files"}, {"arguments", json::object()}},
      {{"name", "list_uploads"}, {"arguments", json::object()}},
  }));
  EXPECT_EQ(targets(), (std::vector<std::string>{"GET /v1/customers", "POST /files-host/v1/files",
                                                 "GET /eu-files/v2/files", "GET /uploads-api/uploads"}));
  const std::string note = "\n# The API document gives its server only as \"/v1\": set each *_BASE_URL below";
  EXPECT_FALSE(contains(md::test::read_file(project_ / ".env.example"), note));
  GenerationConfig relative = config_;
  relative.spec.base_url = "/v1";
  EXPECT_TRUE(contains(render_env_example(relative), note)) << render_env_example(relative);
}

}  // namespace
}  // namespace md::generate_spec
