// Where the requests of a generated server go and which keys they carry, as its environment
// says: own servers of paths and operations and the variables of server URLs, placeholder hosts
// that get no credential, and requirements of several API keys. The tools are called over MCP on
// the generated server started over stdio.
#include <gtest/gtest.h>

#include "imported_document_support.h"
#include "util/text.h"

namespace md::generate_spec {
namespace {

using namespace test;

std::string result_text(const json& result) { return result["content"][0].value("text", ""); }

class ServerVariables : public ImportedDocument {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(generate_as_imported("openapi-server-variables", "api-key")); }

  std::string host() const { return "127.0.0.1:" + std::to_string(api_.port()); }

  const json calls = json::array({
      {{"name", "upsert_vectors"}, {"arguments", {{"body", {{"id", "v1"}}}}}},
      {{"name", "query_vectors"}, {"arguments", {{"body", {{"top", 1}}}}}},
      {{"name", "list_indexes"}, {"arguments", json::object()}},
  });
};

// The host variables of the document's server and of a path's own, given in the environment,
// take the requests to the API with the key; a variable with allowed values takes the one given.
TEST_F(ServerVariables, HostVariablesFromTheEnvironmentAreReached) {
  call_over_mcp(calls, {{"API_KEY", "k-1"},
                        {"SERVER_INDEX_HOST", host()},
                        {"SERVER_HOST", host()},
                        {"SERVER_VERSION", "v2"}});
  EXPECT_EQ(targets(), (std::vector<std::string>{"POST /vectors/upsert", "POST /query", "GET /api/v2/indexes"}));
  for (const SeenRequest& request : api_.seen()) EXPECT_EQ(header_of(request, "Api-Key"), "k-1") << request.target;
}

// Each own server is read, like a group's base URL, from a variable of its own, which then needs
// none of its URL's variables.
TEST_F(ServerVariables, OwnServersHaveVariablesOfTheirOwn) {
  call_over_mcp(calls, {{"API_KEY", "k-1"},
                        {"INDEX_HOST_BASE_URL", origin() + "/index"},
                        {"VECTORS_BASE_URL", origin() + "/control"}});
  EXPECT_EQ(targets(), (std::vector<std::string>{"POST /index/vectors/upsert", "POST /index/query",
                                                 "GET /control/indexes"}));
}

// A host that still holds the document's example gets no key: the call fails, before anything is
// sent, with a text that names the variable to set.
TEST_F(ServerVariables, PlaceholderHostsGetNoKey) {
  const json output = run_over_mcp(calls, {{"API_KEY", "k-1"}, {"SERVER_HOST", host()}});
  ASSERT_EQ(output["results"].size(), 3u);
  for (const int i : {0, 1}) {
    const json& result = output["results"][i];
    EXPECT_TRUE(result.value("isError", false)) << result.dump();
    EXPECT_TRUE(starts_with(result_text(result), "Set SERVER_INDEX_HOST or INDEX_HOST_BASE_URL: ")) << result.dump();
    EXPECT_TRUE(contains(result_text(result), "\"example-abcd1234.svc.example.io\"")) << result.dump();
  }
  EXPECT_FALSE(output["results"][2].value("isError", false)) << output.dump();
  EXPECT_EQ(targets(), (std::vector<std::string>{"GET /api/v1/indexes"}));
}

// .env.example names each own server with its tools and each variable with the document's value;
// a placeholder of a host stays a comment, so that a copy of the file sets none.
TEST_F(ServerVariables, EnvironmentTemplateNamesServersAndVariables) {
  const std::string env = md::test::read_file(project_ / ".env.example");
  const std::string expected =
      "# API Configuration\n"
      "API_BASE_URL=http://{host}/api/{version}\n"
      "VECTORS_BASE_URL=http://{host}/api/{version}\n"
      "# Own servers of operations and paths, each read in place of its group's\n"
      "# For upsert_vectors, query_vectors\n"
      "INDEX_HOST_BASE_URL=http://{index_host}\n"
      "# For get_region\n"
      "REGION_FILES_EXAMPLE_COM_BASE_URL=https://{region}.files.example.com\n"
      "# Variables of the server URLs above, each filling in its {name}\n"
      "# {host}: The host of your control plane (the API document's example host: set yours before a credential "
      "goes to it)\n"
      "# SERVER_HOST=api.example.com\n"
      "SERVER_VERSION=v1\n"
      "# {index_host}: The host of your index (the API document's example host: set yours before a credential goes "
      "to it)\n"
      "# SERVER_INDEX_HOST=example-abcd1234.svc.example.io\n"
      "SERVER_REGION=eu\n"
      "\n"
      "# Authentication - API Key\n"
      "# Sent by every tool.\n"
      "API_KEY=your_api_key_here\n";
  EXPECT_TRUE(starts_with(env, expected)) << env;
}

// Every key of the requirement goes, each in its place from its own variable; a scheme that goes
// with others keeps its variable where it goes alone, and the others share API_KEY.
TEST_F(ImportedDocument, EveryKeyOfARequirementIsSent) {
  ASSERT_NO_FATAL_FAILURE(generate("openapi-key-combinations", "api-key"));
  call_over_mcp(json::array({
                    {{"name", "post_anything_many_and_or"}, {"arguments", json::object()}},
                    {{"name", "get_anything_header"}, {"arguments", json::object()}},
                    {{"name", "get_anything_legacy"}, {"arguments", json::object()}},
                    {{"name", "get_anything_open"}, {"arguments", json::object()}},
                }),
                {{"API_KEY", "legacy-1"},
                 {"API_KEY_COOKIEKEY", "cookie-1"},
                 {"API_KEY_HEADERKEY", "header-1"},
                 {"API_KEY_QUERYKEY", "query-1"}});
  auto seen = api_.seen();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(targets(), (std::vector<std::string>{"POST /base/anything/many-and-or?api_key=query-1",
                                                 "GET /base/anything/header", "GET /base/anything/legacy",
                                                 "GET /base/anything/open"}));
  EXPECT_EQ(header_of(seen[0], "Cookie"), "api_key=cookie-1");
  const std::vector<std::pair<std::string, std::string>> keys = {
      {"header-1", "(none)"}, {"header-1", "(none)"}, {"(none)", "legacy-1"}, {"(none)", "(none)"}};
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(header_of(seen[i], "X-Api-Key"), keys[i].first) << seen[i].target;
    EXPECT_EQ(header_of(seen[i], "X-Legacy-Key"), keys[i].second) << seen[i].target;
  }
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(header_of(seen[i], "Cookie"), "(none)") << seen[i].target;

  const std::string env = md::test::read_file(project_ / ".env.example");
  EXPECT_TRUE(contains(env,
                       "# Authentication - API Key\n"
                       "# Sent by 1 of 4 tools: get_anything_legacy\n"
                       "API_KEY=your_api_key_here\n"
                       "# The key of the scheme \"cookieKey\", sent by 1 of 4 tools: post_anything_many_and_or\n"
                       "API_KEY_COOKIEKEY=your_api_key_here\n"
                       "# The key of the scheme \"headerKey\", sent by 2 of 4 tools: post_anything_many_and_or,\n"
                       "#   get_anything_header\n"
                       "API_KEY_HEADERKEY=your_api_key_here\n"
                       "# The key of the scheme \"queryKey\", sent by 1 of 4 tools: post_anything_many_and_or\n"
                       "API_KEY_QUERYKEY=your_api_key_here\n\n"))
      << env;
}

}  // namespace
}  // namespace md::generate_spec
