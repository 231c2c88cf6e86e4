// Every parameter of an imported document arrives where the document puts it: Swagger 2 bodies
// and forms, headers and cookies, arrays and objects in the query, Postman {{name}} segments.
// Most tools are called over MCP on the generated server started over stdio.
#include <gtest/gtest.h>

#include "imported_document_support.h"

namespace md::generate_spec {
namespace {

using namespace test;
using Params = std::multimap<std::string, std::string>;

TEST_F(ImportedDocument, SwaggerBodiesAndFormsAreSent) {
  ASSERT_NO_FATAL_FAILURE(generate("swagger2-body-form"));
  const json pet = {{"name", "rex"}, {"photoUrls", json::array()}};
  json output = call("pet", json::array({
                                {{"method", "addPet"}, {"input", {{"body", pet}}}},
                                {{"method", "updatePetWithForm"},
                                 {"input", {{"petId", 7}, {"name", "rex & co"}, {"status", "sold"},
                                            {"tags", {"a", "b c"}}, {"sizes", {"S", "M"}}}}},
                                {{"method", "uploadFile"},
                                 {"input", {{"petId", 7}, {"additionalMetadata", "front"}, {"file", "PNG\x01" "data"}}}},
                                {{"method", "deletePet"}, {"input", {{"petId", 7}, {"api_key", "hdr-3"}}}},
                            }));
  // The body parameter is the tool's "body"; form parameters are inputs of their own.
  EXPECT_EQ(input_keys(output, "add_pet"), json({"body"}));
  EXPECT_EQ(input_keys(output, "update_pet_with_form"), json({"petId", "name", "status", "tags", "sizes"}));

  auto seen = api_.seen();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].method + " " + seen[0].target, "POST /base/pet");
  EXPECT_EQ(seen[0].content_type, "application/json");
  EXPECT_EQ(json::parse(seen[0].body), pet);

  EXPECT_EQ(seen[1].method + " " + seen[1].target, "POST /base/pet/7");
  EXPECT_EQ(seen[1].content_type.rfind("application/x-www-form-urlencoded", 0), 0u) << seen[1].content_type;
  EXPECT_EQ(seen[1].body, "name=rex+%26+co&status=sold&tags=a&tags=b+c&sizes=S%7CM");

  EXPECT_EQ(seen[2].method + " " + seen[2].target, "POST /base/pet/7/uploadImage");
  EXPECT_EQ(seen[2].content_type.rfind("multipart/form-data; boundary=", 0), 0u) << seen[2].content_type;
  ASSERT_EQ(seen[2].files.size(), 2u);
  EXPECT_EQ(seen[2].files.find("additionalMetadata")->second.content, "front");
  EXPECT_EQ(seen[2].files.find("additionalMetadata")->second.filename, "");
  EXPECT_EQ(seen[2].files.find("file")->second.content, "PNG\x01" "data");
  EXPECT_EQ(seen[2].files.find("file")->second.filename, "file");

  EXPECT_EQ(seen[3].method + " " + seen[3].target, "DELETE /base/pet/7");
  EXPECT_EQ(header_of(seen[3], "api_key"), "hdr-3");
  EXPECT_EQ(seen[3].body, "");
}

// The document's key sits in a cookie, beside the cookie parameters; header parameters go under
// their own names, but for a Content-Type parameter, which is no input: the body gives the type.
// The test server decodes header values, so "%41" arrives as sent only when it was encoded.
TEST_F(ImportedDocument, HeadersAndCookiesAreSent) {
  ASSERT_NO_FATAL_FAILURE(generate("openapi-header-cookie", "api-key"));
  call_over_mcp(
       json::array({
           {{"name", "get_session"},
            {"arguments", {{"id", "s1"}, {"X_Request_Id", "r-1"}, {"X_Retries", 2}, {"session_id", "%41 b;c"}, {"theme", "dark"}}}},
           {{"name", "get_session"}, {"arguments", {{"id", "s2"}, {"X_Request_Id", "r-2"}, {"session_id", "x"}}}},
           {{"name", "replace_session"},
            {"arguments", {{"id", "s3"}, {"body", {{"a", 1}}}}}},
       }),
       {{"API_KEY", "%41;1"}});
  auto seen = api_.seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].target, "/base/sessions/s1");
  EXPECT_EQ(header_of(seen[0], "X-Request-Id"), "r-1");
  EXPECT_EQ(header_of(seen[0], "X-Retries"), "2");
  EXPECT_EQ(header_of(seen[0], "Cookie"), "session_id=%41 b;c; theme=dark; auth_token=%41;1");
  EXPECT_EQ(header_of(seen[0], "X-API-Key"), "(none)");

  EXPECT_EQ(header_of(seen[1], "X-Retries"), "(none)");
  EXPECT_EQ(header_of(seen[1], "Cookie"), "session_id=x; auth_token=%41;1");

  EXPECT_EQ(seen[2].method + " " + seen[2].target, "PUT /base/sessions/s3");
  EXPECT_EQ(header_of(seen[2], "Content-Type"), "application/json");
  EXPECT_EQ(header_of(seen[2], "Cookie"), "auth_token=%41;1");
  EXPECT_EQ(json::parse(seen[2].body), json({{"a", 1}}));
}

TEST_F(ImportedDocument, OpenApiQueryArraysAndObjectsFollowStyleAndExplode) {
  ASSERT_NO_FATAL_FAILURE(generate("openapi-array-query"));
  call_over_mcp(json::array({
                     {{"name", "search"},
                      {"arguments",
                       {{"tags", {"a", "b"}}, {"ids", {1, 2}}, {"words", {"x", "y"}}, {"codes", {"p", "q"}},
                        {"filter", {{"color", "red"}, {"size", "L"}}}, {"point", {{"x", 1}, {"y", 2}}},
                        {"range", {{"max", 5}, {"min", 1}}}, {"q", "z"}}}},
                     {{"name", "search"}, {"arguments", {{"q", "only"}}}},
                 }));
  auto seen = api_.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].params, (Params{{"tags", "a"},
                                    {"tags", "b"},
                                    {"ids", "1,2"},
                                    {"words", "x y"},
                                    {"codes", "p|q"},
                                    {"filter[color]", "red"},
                                    {"filter[size]", "L"},
                                    {"x", "1"},
                                    {"y", "2"},
                                    {"range", "max,5,min,1"},
                                    {"q", "z"}}));
  EXPECT_EQ(seen[1].target, "/base/search?q=only");
}

TEST_F(ImportedDocument, SwaggerQueryArraysFollowTheirCollectionFormat) {
  ASSERT_NO_FATAL_FAILURE(generate("swagger2-collection-formats"));
  const json pair = {"a", "b"};
  call_over_mcp(json::array({
                  {{"name", "find_pets_by_status"}, {"arguments", {{"status", {"available", "sold"}}}}},
                  {{"name", "find_pets"},
                   {"arguments", {{"plain", pair}, {"csv", pair}, {"ssv", pair}, {"tsv", pair}, {"pipes", {1, 2}}}}},
              }));
  auto seen = api_.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].target, "/base/pet/findByStatus?status=available&status=sold");
  EXPECT_EQ(seen[1].params,
            (Params{{"plain", "a,b"}, {"csv", "a,b"}, {"ssv", "a b"}, {"tsv", "a\tb"}, {"pipes", "1|2"}}));
}

// Segments "{{name}}" after the first are path parameters, in a raw URL, a parsed absolute one
// and a list of segments; the request's Accept header is no input, as in the other documents, and
// the authentication stays.
TEST_F(ImportedDocument, PostmanVariableSegmentsAreFilled) {
  ASSERT_NO_FATAL_FAILURE(generate("postman-variable-segments", "bearer"));
  call_over_mcp(
       json::array({
           {{"name", "download_a_binary"},
            {"arguments", {{"project_name", "p"}, {"repository_name", "r"}, {"architecture_name", "x86 64"},
                       {"binary_filename", "app.tar.gz"}, {"Accept", "application/octet-stream"}}}},
           {{"name", "list_a_folder"}, {"arguments", {{"folder", "in/box"}}}},
           {{"name", "item_by_address"}, {"arguments", {{"item_id", "9"}}}},
       }),
       {{"API_BEARER_TOKEN", "tok"}});
  EXPECT_EQ(targets(), (std::vector<std::string>{"GET /base/published/p/r/x86%2064/app.tar.gz",
                                                 "GET /base/files/in%2Fbox/list", "GET /base/items/9/raw"}));
  auto seen = api_.seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(header_of(seen[0], "Accept"), "*/*");
  for (const SeenRequest& request : seen) EXPECT_EQ(header_of(request, "Authorization"), "Bearer tok");
}

// The generated server started over stdio, its tools called by an MCP client: the body, the
// form, the header and the cookie key arrive as they do from a direct call.
TEST_F(ImportedDocument, ToolsCalledOverMcpSendEveryParameter) {
  ASSERT_NO_FATAL_FAILURE(generate("swagger2-body-form", "api-key"));
  json output = call_over_mcp(
      json::array({
          {{"name", "add_pet"}, {"arguments", {{"body", {{"name", "rex"}, {"photoUrls", json::array()}}}}}},
          {{"name", "update_pet_with_form"}, {"arguments", {{"petId", 3}, {"tags", {"x", "y"}}}}},
          {{"name", "delete_pet"}, {"arguments", {{"petId", 3}, {"api_key", "hdr-3"}}}},
      }),
      {{"API_KEY", "k-1"}});
  EXPECT_EQ(output["results"][0]["content"][0]["text"], R"({"answered":"POST"})") << output.dump();
  auto seen = api_.seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].method + " " + seen[0].target, "POST /base/pet");
  EXPECT_EQ(json::parse(seen[0].body), json({{"name", "rex"}, {"photoUrls", json::array()}}));
  EXPECT_EQ(seen[1].method + " " + seen[1].target, "POST /base/pet/3");
  EXPECT_EQ(seen[1].body, "tags=x&tags=y");
  EXPECT_EQ(seen[2].method + " " + seen[2].target, "DELETE /base/pet/3");
  EXPECT_EQ(header_of(seen[2], "api_key"), "hdr-3");
  for (const SeenRequest& request : seen) EXPECT_EQ(header_of(request, "X-API-Key"), "k-1");
}

}  // namespace
}  // namespace md::generate_spec
