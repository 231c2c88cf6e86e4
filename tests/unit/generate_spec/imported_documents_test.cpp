// Small API documents whose projects did not compile or called the wrong address, as the
// interface's importer reads them (web/tests/fixtures/spec-import/<name>.model.json): generated
// with every operation selected, compiled with the pinned TypeScript and called against an API on
// 127.0.0.1.
#include <gtest/gtest.h>

#include "imported_document_support.h"
#include "util/text.h"

namespace md::generate_spec {
namespace {

using namespace test;

// The tag "1. Getting Started" and operation ids such as 5476364f031f5909e4fe3314.
TEST_F(ImportedDocument, NamesThatBeginWithADigit) {
  ASSERT_NO_FATAL_FAILURE(generate("openapi-digit-names"));
  const OperationGroup& started = group("1. Getting Started");
  EXPECT_EQ(started.folder, "1--getting-started");
  EXPECT_EQ(started.stem, "_1GettingStarted");
  EXPECT_TRUE(contains(md::test::read_file(project_ / "src/app.module.ts"), "imports: [_1GettingStartedModule]"));
  EXPECT_TRUE(contains(md::test::read_file(project_ / ".env.example"),
                       "\n_1__GETTING_STARTED_BASE_URL=" + origin() + "/base\n"));

  call("1. Getting Started",
       json::array({{{"method", "_5476364f031f5909e4fe3314"}, {"input", json::object()}},
                    {{"method", "_2ndStep"}, {"input", {{"step", 3}, {"_1st_page", "x"}}}}}),
       {{"_1__GETTING_STARTED_BASE_URL", origin() + "/v9"}});
  EXPECT_EQ(targets(), (std::vector<std::string>{"GET /v9/welcome", "GET /v9/steps/3?1st-page=x"}));
}

// A path and a query parameter both called "path", two spellings of one identifier, and a header
// called "body" beside the request body: each is its own input, and each goes to its own place.
TEST_F(ImportedDocument, OneParameterNameInTwoPlaces) {
  ASSERT_NO_FATAL_FAILURE(generate("openapi-shared-parameter-names"));
  const json proxy = {{"namespace", "ns"}, {"name", "web"}, {"path", "a/b"}, {"path_2", "/healthz"}};
  const json note = {{"page_size", 1}, {"page_size_2", 2}, {"body_2", "h"}, {"body", {{"text", "x"}}}};
  json output = call("core_v1", json::array({
                                    {{"method", "connectCoreV1GetNamespacedPodProxyWithPath"}, {"input", proxy}},
                                    {{"method", "createNote"}, {"input", note}},
                                }));
  EXPECT_EQ(input_keys(output, "connect_core_v1_get_namespaced_pod_proxy_with_path"),
            json({"namespace", "name", "path", "path_2"}));
  EXPECT_EQ(input_keys(output, "create_note"), json({"page_size", "page_size_2", "body_2", "body"}));
  EXPECT_EQ(targets(), (std::vector<std::string>{
                           "GET /base/api/v1/namespaces/ns/pods/web/proxy/a%2Fb?path=%2Fhealthz",
                           "POST /base/api/v1/notes?page-size=1&page_size=2",
                       }));
  EXPECT_EQ(json::parse(api_.seen()[1].body), json({{"text", "x"}}));
}

// Tags "Financial Statistics" and "FinancialStatistics" with one operation id, a tag "App" (the
// root module's own class) and an operation id "constructor".
TEST_F(ImportedDocument, NamesThatCollideAfterTheirIdentifierForm) {
  ASSERT_NO_FATAL_FAILURE(generate("openapi-colliding-names"));
  std::vector<std::string> stems;
  for (const OperationGroup& g : groups_) stems.push_back(g.stem);
  EXPECT_EQ(stems, (std::vector<std::string>{"FinancialStatistics", "FinancialStatistics2", "App2"}));

  call("Financial Statistics", json::array({{{"method", "getSummary"}, {"input", json::object()}}}));
  call("FinancialStatistics", json::array({{{"method", "getSummary2"}, {"input", json::object()}}}));
  json output = call("App", json::array({{{"method", "constructor2"}, {"input", json::object()}}}));
  EXPECT_EQ(tool_names(output), (std::vector<std::string>{"constructor", "get_summary", "get_summary_2"}));
  EXPECT_EQ(targets(), (std::vector<std::string>{"GET /base/financial/summary", "GET /base/financial/summary/v2",
                                                 "GET /base/app"}));
}

// Two requests named "Update a device registration" (PUT and PATCH), and a query key given twice.
TEST_F(ImportedDocument, PostmanRequestsOfOneNameAndARepeatedQueryKey) {
  ASSERT_NO_FATAL_FAILURE(generate("postman-repeated-names"));
  json output = call("Registrations",
                     json::array({
                         {{"method", "updateADeviceRegistration"}, {"input", {{"id", "7"}, {"body", {{"n", 1}}}}}},
                         {{"method", "updateADeviceRegistration2"}, {"input", {{"id", "8"}, {"body", {{"n", 2}}}}}},
                         {{"method", "searchRegistrations"},
                          {"input", {{"tag", "a"}, {"tag_2", "b c"}, {"limit", "5"}}}},
                         {{"method", "searchRegistrations"}, {"input", {{"tag_2", "b"}}}},
                         {{"method", "searchRegistrations"}, {"input", json::object()}},
                     }));
  EXPECT_EQ(tool_names(output), (std::vector<std::string>{"search_registrations", "update_a_device_registration",
                                                          "update_a_device_registration_2"}));
  EXPECT_EQ(targets(), (std::vector<std::string>{
                           "PUT /base/registrations/7",
                           "PATCH /base/registrations/8",
                           "GET /base/registrations?tag=a&tag=b+c&limit=5",
                           "GET /base/registrations?tag=b",
                           "GET /base/registrations",
                       }));
}

// ":vaultUuid" segments, listed as variables or not; a colon inside a segment stays text. The
// collection's key goes in its own header.
TEST_F(ImportedDocument, PostmanPathVariablesAreFilled) {
  ASSERT_NO_FATAL_FAILURE(generate("postman-path-variables", "api-key"));
  call("Default",
       json::array({{{"method", "listItems"}, {"input", {{"vaultUuid", "v 1"}}}},
                    {{"method", "getItem"}, {"input", {{"vaultUuid", "v"}, {"itemUuid", "i/2"}}}},
                    {{"method", "batchGet"}, {"input", json::object()}}}),
       {{"API_KEY", "vault-secret"}});
  EXPECT_EQ(targets(), (std::vector<std::string>{"GET /base/v1/vaults/v%201/items", "GET /base/v1/vaults/v/items/i%2F2",
                                                 "POST /base/v1/items:batchGet"}));
  for (const SeenRequest& request : api_.seen()) {
    EXPECT_EQ(request.headers.count("X-Vault-Key"), 1u);
    EXPECT_EQ(request.headers.find("X-Vault-Key")->second, "vault-secret");
    EXPECT_EQ(request.headers.count("X-API-Key"), 0u);
  }
}

// The document's key goes in the query as "api_key"; an operation with its own scheme sends its
// key in that scheme's header.
TEST_F(ImportedDocument, ApiKeysGoWhereTheirSchemeSays) {
  ASSERT_NO_FATAL_FAILURE(generate("openapi-api-key-query", "api-key"));
  const std::map<std::string, std::optional<std::string>> env = {{"API_KEY", "k&1"}};
  call("weather", json::array({{{"method", "currentWeather"}, {"input", {{"q", "Oslo"}}}}}), env);
  call("admin", json::array({{{"method", "listStations"}, {"input", json::object()}}}), env);
  auto seen = api_.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].target, "/base/weather?q=Oslo&api_key=k%261");
  EXPECT_EQ(seen[0].headers.count("X-API-Key"), 0u);
  EXPECT_EQ(seen[1].target, "/base/admin/stations");
  EXPECT_EQ(seen[1].headers.count("X-Admin-Key"), 1u);
  EXPECT_EQ(seen[1].headers.find("X-Admin-Key")->second, "k&1");
}

}  // namespace
}  // namespace md::generate_spec
