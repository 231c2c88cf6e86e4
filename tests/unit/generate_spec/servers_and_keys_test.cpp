// Where the requests of a generated server go and which keys they carry, as its environment
// says: own servers of paths and operations and the variables of server URLs, placeholder origins
// and plain http that get no credential, requirements of several API keys or of a key and a
// bearer token, and the names of the variables. The tools are called over MCP on the generated
// server started over stdio, which reaches no host but loopback.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "generate_spec/api_key_usage.h"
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
      "# {host}: The host of your control plane (the API document's example: set yours before a credential "
      "goes to it)\n"
      "# SERVER_HOST=api.example.com\n"
      "SERVER_VERSION=v1\n"
      "# {index_host}: The host of your index (the API document's example: set yours before a credential goes "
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

// The variables that a copy of the project's .env.example sets.
std::map<std::string, std::optional<std::string>> copied_env(const fs::path& project) {
  std::map<std::string, std::optional<std::string>> env;
  for (const std::string& line : split(md::test::read_file(project / ".env.example"), '\n')) {
    const std::size_t equals = line.find('=');
    if (line.empty() || line[0] == '#' || equals == std::string::npos) continue;
    env[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return env;
}

// A document of a self-hosted service with "Bearer Token": its server is {protocol}://{hostname}
// with examples only, an upload goes to a server that is the one variable {origin}, and a path's
// server is {scheme}://{mirror_host}:{port} with the scheme http by default and one of two values.
class OriginVariables : public ImportedDocument {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(generate_as_imported("openapi-origin-variables", "bearer")); }

  std::string host() const { return "127.0.0.1:" + std::to_string(api_.port()); }

  static json results_of(const json& output) { return output["results"]; }

  const json list = {{"name", "repos_list_releases"}, {"arguments", {{"owner", "o"}, {"repo", "r"}}}};
  const json upload = {
      {"name", "repos_upload_release_asset"},
      {"arguments", {{"owner", "o"}, {"repo", "r"}, {"release_id", 1}, {"name", "a.txt"}, {"body", "bytes"}}}};
  const json mirror = {{"name", "get_mirror_file"}, {"arguments", {{"name", "a.txt"}}}};
  const json status = {{"name", "get_status"}, {"arguments", json::object()}};
};

void expect_refused(const json& result, const std::string& start, const std::string& part = "") {
  EXPECT_TRUE(result.value("isError", false)) << result.dump();
  EXPECT_TRUE(starts_with(result_text(result), start)) << result.dump();
  EXPECT_TRUE(contains(result_text(result), part)) << result.dump();
}

// A copy of .env.example sets no variable of a scheme, host or port: each is a comment. With it
// the token goes nowhere, and once the user names the API's host, only there: the upload is
// refused unsent while {origin} holds the document's example, a mirror while its host and port
// do, and the status while its scheme is the document's http to a host that is not loopback.
TEST_F(OriginVariables, TheTokenGoesToNoHostTheUserDidNotSet) {
  const std::string env_text = md::test::read_file(project_ / ".env.example");
  for (const char* line : {"\n# SERVER_PROTOCOL=http\n", "\n# SERVER_HOSTNAME=HOSTNAME\n",
                           "\n# SERVER_ORIGIN=https://uploads.github.com\n", "\n# SERVER_SCHEME=http\n",
                           "\n# SERVER_MIRROR_HOST=mirror.example.net\n", "\n# SERVER_PORT=8443\n",
                           "\nAPI_BEARER_TOKEN=your_bearer_token_here\n"}) {
    EXPECT_TRUE(contains(env_text, line)) << line << env_text;
  }
  std::map<std::string, std::optional<std::string>> env = copied_env(project_);
  for (const auto& [name, value] : env) EXPECT_FALSE(starts_with(name, "SERVER_")) << name;

  json results = results_of(run_over_mcp(json::array({list, upload, mirror, status}), env));
  ASSERT_EQ(results.size(), 4u);
  expect_refused(results[0], "Set SERVER_PROTOCOL and SERVER_HOSTNAME, or REPOS_BASE_URL: ",
                 "\"http\" for {protocol} and \"HOSTNAME\" for {hostname}");
  expect_refused(results[1], "Set SERVER_ORIGIN or ORIGIN_BASE_URL: ", "\"https://uploads.github.com\" for {origin}");
  expect_refused(results[2], "Set SERVER_MIRROR_HOST and SERVER_PORT, or MIRROR_HOST_PORT_FILES_BASE_URL: ");
  expect_refused(results[3], "Set SERVER_SCHEME or STATUS_EXAMPLE_NET_BASE_URL: ",
                 "scheme \"http\" would send the credential in clear to status.example.net");
  EXPECT_TRUE(api_.seen().empty());

  env["SERVER_PROTOCOL"] = "http";
  env["SERVER_HOSTNAME"] = host();
  results = results_of(run_over_mcp(json::array({list, upload, mirror, status}), env));
  ASSERT_EQ(results.size(), 4u);
  EXPECT_FALSE(results[0].value("isError", false)) << results[0].dump();
  expect_refused(results[1], "Set SERVER_ORIGIN or ORIGIN_BASE_URL: ");
  expect_refused(results[2], "Set SERVER_MIRROR_HOST and SERVER_PORT, or MIRROR_HOST_PORT_FILES_BASE_URL: ");
  expect_refused(results[3], "Set SERVER_SCHEME or STATUS_EXAMPLE_NET_BASE_URL: ");
  EXPECT_EQ(targets(), (std::vector<std::string>{"GET /api/v3/repos/o/r/releases"}));
  EXPECT_EQ(api_.seen().at(0).authorization, "Bearer your_bearer_token_here");
  EXPECT_TRUE(outbound().empty()) << outbound().front().dump();
}

// Set, the variables take the token to the user's hosts: the upload to the origin given, the
// mirror to the host and port given over the document's http, which loopback may take.
TEST_F(OriginVariables, SetVariablesTakeTheTokenToTheUsersHost) {
  call_over_mcp(json::array({list, upload, mirror}), {{"API_BEARER_TOKEN", "t-1"},
                                                      {"SERVER_PROTOCOL", "http"},
                                                      {"SERVER_HOSTNAME", host()},
                                                      {"SERVER_ORIGIN", origin()},
                                                      {"SERVER_MIRROR_HOST", "127.0.0.1"},
                                                      {"SERVER_PORT", std::to_string(api_.port())}});
  EXPECT_EQ(targets(), (std::vector<std::string>{"GET /api/v3/repos/o/r/releases",
                                                 "POST /repos/o/r/releases/1/assets?name=a.txt",
                                                 "GET /files/mirrors/a.txt"}));
  for (const SeenRequest& request : api_.seen()) EXPECT_EQ(request.authorization, "Bearer t-1") << request.target;
  EXPECT_EQ(api_.seen().at(1).body, "bytes");
}

// The document's http goes to no other host with a credential: the call is refused unsent and
// names the variable; http that the user sets is the user's choice, and is tried (here refused
// by the test's guard, which lets nothing leave loopback).
TEST_F(OriginVariables, TheDocumentsHttpTakesNoCredentialElsewhere) {
  std::map<std::string, std::optional<std::string>> env{
      {"API_BEARER_TOKEN", "t-1"}, {"SERVER_MIRROR_HOST", "mirror.corp.example"}, {"SERVER_PORT", "8443"}};
  json results = results_of(run_over_mcp(json::array({mirror}), env));
  ASSERT_EQ(results.size(), 1u);
  expect_refused(results[0], "Set SERVER_SCHEME or MIRROR_HOST_PORT_FILES_BASE_URL: ",
                 "in clear to mirror.corp.example");
  EXPECT_TRUE(outbound().empty());

  env["SERVER_SCHEME"] = "http";
  results = results_of(run_over_mcp(json::array({mirror}), env));
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].value("isError", false)) << results[0].dump();
  const std::vector<json> tried = outbound();
  ASSERT_EQ(tried.size(), 1u);
  EXPECT_EQ(tried[0]["url"], "http://mirror.corp.example:8443/files/mirrors/a.txt");
  EXPECT_TRUE(api_.seen().empty());
}

struct BearerAndKeyCase {
  std::string choice;
  std::vector<std::string> keys;    // X-Key-A of each call
  std::vector<std::string> tokens;  // Authorization of each call
  std::string env_block;
  std::vector<std::string> summary;
  friend void PrintTo(const BearerAndKeyCase& c, std::ostream* os) { *os << c.choice; }
};

class BearerAndKey : public ImportedDocument, public ::testing::WithParamInterface<BearerAndKeyCase> {};

// A requirement of a bearer scheme and API keys together sends all of them, whichever of the two
// is chosen, each from its variable; .env.example and the summary say which tools send which.
TEST_P(BearerAndKey, EveryCredentialOfTheRequirementIsSent) {
  const BearerAndKeyCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(generate("openapi-bearer-and-key", c.choice));
  json calls = json::array();
  for (const char* tool : {"get_both", "get_all_three", "get_key", "get_token", "get_open"}) {
    calls.push_back({{"name", tool}, {"arguments", json::object()}});
  }
  call_over_mcp(calls, {{"API_BEARER_TOKEN", "t-1"}, {"API_KEY_KEYA", "a-1"}, {"API_KEY_KEYB", "b-1"}});
  const auto seen = api_.seen();
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(targets(), (std::vector<std::string>{"GET /base/both", "GET /base/all-three?key_b=b-1", "GET /base/key",
                                                 "GET /base/token", "GET /base/open"}));
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(header_of(seen[i], "X-Key-A"), c.keys[i]) << seen[i].target;
    EXPECT_EQ(header_of(seen[i], "Authorization"), c.tokens[i]) << seen[i].target;
  }
  const std::string env = md::test::read_file(project_ / ".env.example");
  EXPECT_TRUE(contains(env, c.env_block)) << env;
  EXPECT_FALSE(contains(env, "\nAPI_KEY=")) << env;
  std::vector<std::string> summary;
  for (const SummaryLine& line : api_key_summary(config_)) summary.push_back(line.line);
  EXPECT_EQ(summary, c.summary);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, BearerAndKey,
    ::testing::Values(
        BearerAndKeyCase{"api-key",
                         {"a-1", "a-1", "a-1", "(none)", "(none)"},
                         {"Bearer t-1", "Bearer t-1", "(none)", "(none)", "(none)"},
                         "# Authentication - API Key\n"
                         "# The key of the scheme \"keyA\", sent by 3 of 5 tools: get_both, get_all_three, get_key\n"
                         "API_KEY_KEYA=your_api_key_here\n"
                         "# The key of the scheme \"keyB\", sent by 1 of 5 tools: get_all_three\n"
                         "API_KEY_KEYB=your_api_key_here\n"
                         "# The bearer token, sent beside their keys by 2 of 5 tools: get_both, get_all_three\n"
                         "API_BEARER_TOKEN=your_bearer_token_here\n\n",
                         {"API key API_KEY_KEYA: sent by 3 of 5 tools", "API key API_KEY_KEYB: sent by 1 of 5 tools",
                          "Bearer token API_BEARER_TOKEN: sent beside their keys by 2 of 5 tools"}},
        BearerAndKeyCase{"bearer",
                         {"a-1", "a-1", "(none)", "(none)", "(none)"},
                         {"Bearer t-1", "Bearer t-1", "Bearer t-1", "Bearer t-1", "Bearer t-1"},
                         "# Authentication - Bearer Token\n"
                         "API_BEARER_TOKEN=your_bearer_token_here\n"
                         "# The key of the scheme \"keyA\", sent beside the bearer token by 2 of 5 tools: get_both,\n"
                         "#   get_all_three\n"
                         "API_KEY_KEYA=your_api_key_here\n"
                         "# The key of the scheme \"keyB\", sent beside the bearer token by 1 of 5 tools: "
                         "get_all_three\n"
                         "API_KEY_KEYB=your_api_key_here\n\n",
                         {"API key API_KEY_KEYA: sent beside the bearer token by 2 of 5 tools",
                          "API key API_KEY_KEYB: sent beside the bearer token by 1 of 5 tools"}}),
    [](const ::testing::TestParamInfo<BearerAndKeyCase>& info) {
      return info.param.choice == "api-key" ? std::string("ApiKey") : std::string("Bearer");
    });

// Where every key comes from a variable of its own, nothing speaks of API_KEY, which no tool
// reads: .env.example and the summary name the variables that the tools send.
TEST_F(ImportedDocument, KeyTextsNameTheVariablesTheToolsRead) {
  ASSERT_NO_FATAL_FAILURE(generate("swagger2-keys-together", "api-key"));
  call_over_mcp(json::array({{{"name", "list_items"}, {"arguments", json::object()}},
                             {{"name", "get_item"}, {"arguments", {{"id", "7"}}}}}),
                {{"API_KEY", "unread"}, {"API_KEY_APPKEY", "app-1"}, {"API_KEY_USERKEY", "user-1"}});
  EXPECT_EQ(targets(), (std::vector<std::string>{"GET /base/items?user_key=user-1", "GET /base/items/7?user_key=user-1"}));
  for (const SeenRequest& request : api_.seen()) EXPECT_EQ(header_of(request, "X-App-Key"), "app-1") << request.target;

  const std::string env = md::test::read_file(project_ / ".env.example");
  EXPECT_TRUE(contains(env,
                       "\n# Authentication - API Key\n"
                       "# The key of the scheme \"appKey\", sent by every tool.\n"
                       "API_KEY_APPKEY=your_api_key_here\n"
                       "# The key of the scheme \"userKey\", sent by every tool.\n"
                       "API_KEY_USERKEY=your_api_key_here\n\n"))
      << env;
  EXPECT_FALSE(contains(env, "API_KEY=")) << env;
  std::vector<std::string> summary;
  for (const SummaryLine& line : api_key_summary(config_)) summary.push_back(line.stream_type + " " + line.line);
  EXPECT_EQ(summary, (std::vector<std::string>{"info API key API_KEY_APPKEY: sent by every tool",
                                               "info API key API_KEY_USERKEY: sent by every tool"}));
}

// Every variable of .env.example is a name a shell can set, one of its own for each group, even
// where tags beyond ASCII share one form; each group's requests follow its variable.
TEST_F(ImportedDocument, VariableNamesAreAsciiAndUnique) {
  ASSERT_NO_FATAL_FAILURE(generate("openapi-non-ascii-tags"));
  const std::regex shell_name("[A-Za-z_][A-Za-z0-9_]*");
  std::set<std::string> names;
  for (const auto& [name, value] : copied_env(project_)) {
    EXPECT_TRUE(std::regex_match(name, shell_name)) << name;
    names.insert(name);
  }
  EXPECT_EQ(group("GreenPowerIndex (GrünstromIndex)").base_env, "GREENPOWERINDEX__GR_NSTROMINDEX__BASE_URL");
  json calls = json::array();
  std::map<std::string, std::optional<std::string>> env;
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < groups_.size(); ++i) {
    const GroupedOperation& op = groups_[i].operations.at(0);
    EXPECT_TRUE(names.count(groups_[i].base_env)) << groups_[i].base_env;
    EXPECT_TRUE(env.emplace(groups_[i].base_env, origin() + "/" + std::to_string(i)).second) << groups_[i].base_env;
    calls.push_back({{"name", op.names.tool}, {"arguments", json::object()}});
    expected.push_back("GET /" + std::to_string(i) + op.api.path);
  }
  EXPECT_EQ(groups_.size(), 6u);
  call_over_mcp(calls, env);
  EXPECT_EQ(targets(), expected);
}

}  // namespace
}  // namespace md::generate_spec
