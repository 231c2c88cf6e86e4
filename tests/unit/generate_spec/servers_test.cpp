// The project's own servers and the variables of server URLs: their environment names and which
// parts of a host are placeholders that no credential goes to.
#include <gtest/gtest.h>

#include "generate_spec/servers.h"
#include "generate_spec_support.h"

namespace md::generate_spec {
namespace {

using test::group_of;

ParsedApi with_server(const std::string& id, const std::string& url, std::map<std::string, ServerVariable> variables) {
  ParsedApi api;
  api.id = id;
  api.operation_id = id;
  api.method = "GET";
  api.path = "/";
  api.base_url = url;
  api.servers = std::vector<std::string>{url};
  if (!variables.empty()) api.server = ServerTemplate{url, std::move(variables)};
  return api;
}

ServerVariable variable(std::optional<std::string> fallback, std::optional<std::vector<std::string>> choices = {}) {
  return ServerVariable{std::move(fallback), std::move(choices), std::nullopt};
}

// A variable of the scheme, host or port, whole or in part, is a placeholder unless the document
// allows a list of values that holds its default; where it falls is read with the defaults in
// place, so that one variable may be the whole origin and a value that begins the path is none.
TEST(Servers, PlaceholdersAreOriginPartsWithoutAllowedValues) {
  const std::vector<std::string> schemes{"http", "https"};
  struct Case {
    std::string url;
    std::map<std::string, ServerVariable> variables;
    std::vector<std::string> placeholders;  // the variables that are, in the order the URL names them
    std::vector<std::string> scheme;        // the variables of the scheme
  } cases[] = {
      {"{scheme}://{host}:{port}/api",
       {{"scheme", variable("https", schemes)}, {"host", variable("localhost")}, {"port", variable("8080")}},
       {"host", "port"},
       {"scheme"}},
      {"{protocol}://{hostname}/api/v3", {{"protocol", variable("http")}, {"hostname", variable("HOSTNAME")}},
       {"protocol", "hostname"},
       {"protocol"}},
      {"{origin}", {{"origin", variable("https://uploads.example.com")}}, {"origin"}, {"origin"}},
      {"{origin}/v1", {{"origin", variable("https://uploads.example.com:8443")}}, {"origin"}, {"origin"}},
      {"https://{host}{base}", {{"host", variable("api.example.com")}, {"base", variable("/v1")}}, {"host"}, {}},
      {"https://{region}.api.example.com", {{"region", variable("eu", {{"eu", "us"}})}}, {}, {}},
      {"https://{region}.api.example.com", {{"region", variable("ap", {{"eu", "us"}})}}, {"region"}, {}},
      {"https://{user}@{tenant}.example.com/{version}",
       {{"user", variable("me")}, {"tenant", variable("acme")}, {"version", variable("v1")}},
       {"tenant"},
       {}},
      {"/{version}/api", {{"version", variable("v1")}}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    GenerationConfig config = test::load_model();
    const OperationGroup group = group_of("g", {with_server("op", c.url, c.variables)});
    const ProjectServers servers(config, {group});
    ASSERT_EQ(servers.own_servers().size(), 1u);
    std::vector<std::string> placeholders, scheme;
    for (const ServerVariablePlan& v : servers.own_servers()[0].variables) {
      if (v.placeholder) placeholders.push_back(v.name);
      if (v.scheme) scheme.push_back(v.name);
    }
    EXPECT_EQ(placeholders, c.placeholders);
    EXPECT_EQ(scheme, c.scheme);
  }
}

// An own server's variable is named after its host and path, apart from the groups' and from the
// other servers'; operations of one server share it, and one like the document's has none.
TEST(Servers, OwnServersGetVariablesOfTheirOwn) {
  GenerationConfig config = test::load_model();
  config.spec.base_url = "https://api.example.com";
  const OperationGroup group = group_of(
      "a.example.com v1", {with_server("one", "https://a.example.com/v1", {}), with_server("two", "http://a.example.com/v1", {}),
                           with_server("three", "https://a.example.com/v1", {}),
                           with_server("four", "https://{tenant}.example.com", {{"tenant", variable("acme")}}),
                           with_server("five", "https://api.example.com", {})});
  const ProjectServers servers(config, {group});
  std::vector<std::pair<std::string, std::vector<std::string>>> own;
  for (const ServerPlan& plan : servers.own_servers()) own.emplace_back(plan.env, plan.tools);
  EXPECT_EQ(own, (std::vector<std::pair<std::string, std::vector<std::string>>>{
                     {"A_EXAMPLE_COM_V1_2_BASE_URL", {"one", "three"}},
                     {"A_EXAMPLE_COM_V1_3_BASE_URL", {"two"}},
                     {"TENANT_EXAMPLE_COM_BASE_URL", {"four"}}}));
  EXPECT_EQ(servers.own_servers()[2].url, "https://{tenant}.example.com");
  EXPECT_EQ(servers.own_servers()[2].variables.at(0).env, "SERVER_TENANT");
  EXPECT_EQ(servers.own(group.operations[4].api), nullptr);
}

// Two variable names of one environment form are two variables; one name in two URLs is one.
TEST(Servers, VariableNamesAreUniqueInTheProject) {
  GenerationConfig config = test::load_model();
  const OperationGroup group =
      group_of("g", {with_server("one", "https://{index-host}/a", {{"index-host", variable("a.example.com")}}),
                     with_server("two", "https://{index_host}/b", {{"index_host", variable("b.example.com")}}),
                     with_server("three", "https://{index-host}/c", {{"index-host", variable("a.example.com")}})});
  const ProjectServers servers(config, {group});
  std::vector<std::string> envs;
  for (const ServerPlan& plan : servers.own_servers()) envs.push_back(plan.variables.at(0).env);
  EXPECT_EQ(envs, (std::vector<std::string>{"SERVER_INDEX_HOST", "SERVER_INDEX_HOST_2", "SERVER_INDEX_HOST"}));
}

}  // namespace
}  // namespace md::generate_spec
