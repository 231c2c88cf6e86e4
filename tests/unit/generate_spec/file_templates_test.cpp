/*
 * Checks the text of the generated TypeScript and .env.example files by calling the render
 * functions directly, with no generated server started. Most tests take a fresh configuration from
 * load_model, change a few fields, gather operations into a group by hand and render it; whole
 * outputs are compared with golden files, single rules with a search for one exact line. Those
 * exact lines fix indentation, quoting and the line end, so a change of layout in a renderer fails
 * here too. The last test covers the grouping itself, which turns the selected operations into
 * named groups with folders.
 */
#include <gtest/gtest.h>

#include "generate_spec/env_example.h"
#include "generate_spec/module_file.h"
#include "generate_spec/operation_groups.h"
#include "generate_spec/prompts_file.h"
#include "generate_spec/resources_file.h"
#include "generate_spec/tools_file.h"
#include "generate_spec_support.h"
#include "util/text.h"

namespace md::generate_spec {
namespace {

using test::expect_golden;
using test::group_of;
using test::load_model;
using test::operations_with_ids;

// Loads the model anew and overwrites three features; the other settings stay as loaded. The
// result is a copy of its own, so a test may go on changing it without touching another case.
GenerationConfig with_features(std::string auth, bool caching = false, bool rate_limiting = false) {
  GenerationConfig config = load_model();
  config.features.auth = std::move(auth);
  config.features.caching = caching;
  config.features.rate_limiting = rate_limiting;
  return config;
}

// The first three cases render the same three operations under different features, so their golden
// files differ by the features alone. The group is named "pets" by hand in every case, op_store's
// too, whatever tags the operations have.
TEST(ToolsFile, MatchesTheGoldenFiles) {
  struct Case {
    const char* golden;
    GenerationConfig config;
    std::set<std::string> operations;
  } cases[] = {
      {"tools_no_auth.ts", with_features("none"), {"op_list", "op_get", "op_delete"}},
      {"tools_bearer.ts", with_features("bearer"), {"op_list", "op_get", "op_delete"}},
      {"tools_api_key.ts", with_features("api-key", true, true), {"op_list", "op_get", "op_delete"}},
      {"tools_request_body.ts", with_features("oauth2"), {"op_create", "op_upload"}},
      {"tools_plain.ts", with_features("none"), {"op_store"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    expect_golden(c.golden, render_tools_file(group_of("pets", operations_with_ids(c.config, c.operations)), c.config));
  }
}

// Widgets, error handling and health checks must leave a tools file unchanged.
TEST(ToolsFile, FeaturesThatChangeNothing) {
  GenerationConfig plain = with_features("none");
  // Starts as a copy, so the three features set next are the sole difference between the two
  // renderings.
  GenerationConfig other = plain;
  other.features.widgets = true;
  other.features.error_handling = "advanced";
  other.features.health_checks = false;
  auto ops = operations_with_ids(plain, {"op_list"});
  EXPECT_EQ(render_tools_file(group_of("pets", ops), plain), render_tools_file(group_of("pets", ops), other));
  // Only the exact "none" leaves the guard out.
  for (const char* auth : {"None", "", "basic"}) {
    // The match is exact in case as well: "None" still gets the guard. A kind of authentication
    // the renderer does not know adds the guard but no line that sets a header.
    GenerationConfig guarded = with_features(auth);
    std::string text = render_tools_file(group_of("pets", ops), guarded);
    EXPECT_TRUE(contains(text, "  @UseGuards(auth)\n")) << auth;
    EXPECT_FALSE(contains(text, "headers['")) << auth;
  }
}

// Names, paths and descriptions from an API document land in single-quoted strings, template
// literals and block comments, and each place needs its own escaping. Without it, a document could
// end the literal or comment early and have its text run as code.
TEST(ToolsFile, OutsideTextsStayText) {
  GenerationConfig config = with_features("none");
  config.spec.base_url = "https://api.example.com/it's";
  ParsedApi api;
  api.operation_id = "odd";
  api.method = "GET";
  // {id} has a path parameter below and becomes an expression; {other} has none and must stay as
  // literal text.
  api.path = "/odd/`${process.exit(9)}`/{id}/{other}";
  api.description = "Runs `${process.exit(7)}` at C:\\temp */ \r\n";
  api.parameters = {{"id", "path", true, "string", {}, {}}, {"it's", "query", false, "string", {}, {}}};
  std::string text = render_tools_file(group_of("user's data */", {api}), config);
  // Each character that cannot stand in a variable name becomes one underscore: the space, "*" and
  // "/" at the end give three, and the "_BASE_URL" suffix brings the fourth.
  EXPECT_TRUE(contains(text, "const BASE_URL = process.env.USER_S_DATA____BASE_URL || 'https://api.example.com/it\\'s';\n"));
  EXPECT_TRUE(contains(text, "\n * user's data *\\/ Tools\n"));
  EXPECT_TRUE(contains(text, "    description: `Runs \\`\\${process.exit(7)}\\` at C:\\\\temp */ \\r\n`,\n"));
  EXPECT_TRUE(contains(text,
                       "    const path = `/odd/\\`\\${process.exit(9)}\\`/${pathSegment(input.id)}/{other}`;\n"));
  // The same path in a single-quoted string keeps its backticks and "${" as they are, since
  // nothing is interpolated there.
  EXPECT_TRUE(contains(text, "    ctx.logger.info('GET odd', { path: '/odd/`${process.exit(9)}`/{id}/{other}' });\n"));
  // The input is read by a valid identifier, it_s, but the query key sent keeps the parameter's
  // real name, it's.
  EXPECT_TRUE(contains(text, "    if (input.it_s !== undefined) queryParams['it\\'s'] = input.it_s;\n"));
  EXPECT_FALSE(contains(text, "\r"));
}

// The description is never set here, so the summary is used first, and once that is reset the
// method and path are.
TEST(ToolsFile, DescriptionFallsBackToSummaryThenMethodAndPath) {
  GenerationConfig config = with_features("none");
  ParsedApi api;
  api.name = "x";
  api.method = "GET";
  api.path = "/a/{b}";
  api.summary = "Short";
  EXPECT_TRUE(contains(render_tools_file(group_of("g", {api}), config), "    description: `Short`,\n"));
  api.summary.reset();
  EXPECT_TRUE(contains(render_tools_file(group_of("g", {api}), config), "    description: 'GET /a/{b}',\n"));
}

// The body's media type decides the tool's "body" input and how the tool sends it: JSON by the
// schema's type (a Postman request's example's), a string for text and binary bodies, a JSON type
// of its own or a raw type as a Blob of that type, a form without fields from the input's entries.
TEST(ToolsFile, BodyInputAndLinesFollowTheMediaType) {
  const json binary = {{"type", "string"}, {"format", "binary"}};
  const std::string plain = "    const body = input.body;";
  // Builds the expected line for a body sent as a Blob. The check for undefined matters:
  // String(undefined) is the text "undefined", which would otherwise be sent when the caller gives
  // no body.
  auto blob = [](const std::string& content, const std::string& type) {
    return "    const body = input.body === undefined ? undefined : new Blob([" + content + "], { type: '" + type +
           "' });";
  };
  // The source decides how the schema is read. For "openapi" it is a schema: a type of ["array",
  // "null"], or items without a type, gives an array input. For "postman" it is an example value:
  // [1] gives an array, but {"type": "array"} is itself an object and so gives a record.
  struct Case {
    std::string type;
    std::optional<json> schema;
    std::string source;
    std::string input;
    std::string line;
  } cases[] = {
      {"application/json", json{{"type", "object"}}, "openapi", "z.record(z.unknown())", plain},
      {"application/json; charset=utf-8", json{{"type", {"array", "null"}}}, "openapi", "z.array(z.unknown())", plain},
      {"application/json", json{{"items", json::object()}}, "openapi", "z.array(z.unknown())", plain},
      {"application/json", std::nullopt, "openapi", "z.record(z.unknown())", plain},
      // Under a range, a string goes as it is and any other value as JSON.
      {"*/*", json{{"type", "integer"}}, "openapi", "z.number()", plain},
      {"*/*", std::nullopt, "openapi", "z.record(z.unknown())", plain},
      {"application/*", json{{"type", "object"}}, "openapi", "z.record(z.unknown())", plain},
      {"text/*", json{{"type", "array"}}, "openapi", "z.array(z.unknown())", plain},
      {"*/*", json{{"type", "string"}}, "openapi", "z.string()", blob("String(input.body)", "application/octet-stream")},
      {"*/*", binary, "openapi", "z.string()", blob("String(input.body)", "application/octet-stream")},
      {"image/*", binary, "openapi", "z.string()", blob("String(input.body)", "application/octet-stream")},
      {"image/*", std::nullopt, "openapi", "z.string()", blob("String(input.body)", "application/octet-stream")},
      {"text/csv; charset=utf-8", std::nullopt, "openapi", "z.string()",
       blob("String(input.body)", "text/csv; charset=utf-8")},
      {"application/merge-patch+json", json{{"type", "object"}}, "openapi", "z.record(z.unknown())",
       blob("JSON.stringify(input.body)", "application/merge-patch+json")},
      {"application/json", json::array({1}), "postman", "z.array(z.unknown())", plain},
      {"application/json", json("text"), "postman", "z.string()", plain},
      {"application/json", json{{"type", "array"}}, "postman", "z.record(z.unknown())", plain},
      {"multipart/mixed", std::nullopt, "openapi", "z.record(z.unknown())", "    const body = new FormData();"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type + " " + (c.schema ? c.schema->dump() : "-") + " " + c.source);
    GenerationConfig config = with_features("none");
    config.spec.source = c.source;
    ParsedApi api;
    api.operation_id = "send";
    api.method = "POST";
    api.path = "/things";
    api.request_body = RequestBody{c.type, c.schema, true, {}};
    const std::string text = render_tools_file(group_of("g", {api}), config);
    // The line break straight after the input type makes this match the whole line, so anything
    // appended to the type fails the case.
    EXPECT_TRUE(contains(text, "\n      body: " + c.input + "\n")) << text;
    EXPECT_TRUE(contains(text, "\n" + c.line + "\n")) << text;
  }
}

TEST(ModuleFiles, MatchTheGoldenFiles) {
  expect_golden("pet-store.module.ts", render_module_file("Pet Store", "PetStore"));
  expect_golden("pet-store.resources.ts", render_resources_file("Pet Store", "PetStore"));
  expect_golden("pet-store.prompts.ts", render_prompts_file("Pet Store", "PetStore"));
}

// The group name has an apostrophe, a comment end and a line feed. In file and prompt names each
// such character becomes a hyphen: the space, "*", "/" and line feed give the four before
// ".tools.js", and "-help" adds a fifth in the prompt's name.
TEST(ModuleFiles, GroupNameIsQuotedAsText) {
  const std::string group = "user's data */\n";
  std::string module = render_module_file(group, "UserSData");
  EXPECT_TRUE(contains(module, "  name: 'user\\'s data */\\n',\n"));
  EXPECT_TRUE(contains(module, "export class UserSDataModule {}\n"));
  EXPECT_TRUE(contains(module, "import { UserSDataTools } from './user-s-data----.tools.js';\n"));
  std::string resources = render_resources_file(group, "UserSData");
  // In the comment the line feed stays raw, since a block comment may span lines; in the quoted
  // strings it has to be an escape.
  EXPECT_TRUE(contains(resources, " * user's data *\\/\n Resources\n"));
  EXPECT_TRUE(contains(resources, "    uri: 'user\\'s data */\\n://info',\n"));
  EXPECT_TRUE(contains(resources, "JSON.stringify({ module: 'user\\'s data */\\n', status: 'active' }, null, 2),\n"));
  std::string prompts = render_prompts_file(group, "UserSData");
  EXPECT_TRUE(contains(prompts, "    name: 'user-s-data-----help',\n"));
  EXPECT_TRUE(contains(prompts, "          text: 'How can I use the user\\'s data */\\n tools?',\n"));
  EXPECT_TRUE(contains(render_resources_file("api", "Api"), "    uri: 'api://info',\n"));
}

TEST(EnvExample, MatchesTheGoldenFiles) {
  GenerationConfig one_group = with_features("none");
  one_group.selected_apis = {"op_list", "op_get"};
  struct Case {
    const char* golden;
    GenerationConfig config;
  } cases[] = {
      {"env_none.env", one_group},
      {"env_api_key.env", with_features("api-key")},
      {"env_bearer.env", with_features("bearer")},
      {"env_oauth2.env", with_features("oauth2")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    expect_golden(c.golden, render_env_example(c.config));
  }
}

TEST(EnvExample, GroupLinesAndUnknownAuth) {
  // Auth kinds are matched by exact case, so "API-KEY" adds no lines for a key. With no operation
  // selected there are no group lines either, and the general base URL stands alone.
  GenerationConfig config = with_features("API-KEY");
  config.selected_apis = {};
  EXPECT_EQ(render_env_example(config),
            "# API Configuration\nAPI_BASE_URL=https://petstore.example.com/v1\n\n\n# Server Configuration\nPORT=3000\n");
  config.features.auth = "basic";
  config.spec.collections[0].apis[1].tags = std::vector<std::string>{"Pets"};
  config.selected_apis = {"op_list", "op_get", "op_store"};
  // "pets" and "Pets" are one module, so one line; the groups in the order met.
  EXPECT_EQ(render_env_example(config),
            "# API Configuration\nAPI_BASE_URL=https://petstore.example.com/v1\n"
            "PETS_BASE_URL=https://petstore.example.com/v1\nPET_STORE_BASE_URL=https://petstore.example.com/v1\n\n\n"
            "# Server Configuration\nPORT=3000\n");
}

// Order comes from the collections, not from the selection: op_health is selected first, yet
// "pets" is the first group. Selecting op_list twice adds it once, and op_nowhere, which matches
// no operation, adds no group.
TEST(OperationGroups, EachSelectedOperationOnceGroupedByFolderInTheOrderMet) {
  GenerationConfig config = load_model();
  // The same operation in a second collection is taken where it is first met.
  config.spec.collections[1].apis.push_back(config.spec.collections[0].apis[0]);
  // A tag that differs only in case joins the group of the same folder, under the first name.
  config.spec.collections[0].apis[2].tags = std::vector<std::string>{"Pets"};
  config.spec.collections[1].apis[1].tags = std::vector<std::string>{"--help"};
  config.selected_apis = {"op_health", "op_store", "op_delete", "op_list", "op_nowhere", "op_list"};
  auto groups = selected_operation_groups(config);
  // Stops the test here on a wrong count, as the lines below index into the groups.
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].name, "pets");
  EXPECT_EQ(groups[0].folder, "pets");
  std::vector<std::string> ids;
  for (const auto& op : groups[0].operations) ids.push_back(op.api.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"op_list", "op_delete"}));
  EXPECT_EQ(groups[1].name, "api");
  ASSERT_EQ(groups[1].operations.size(), 1u);
  EXPECT_EQ(groups[2].name, "--help");
  // The group keeps its name, but its folder gets "module" in front, so that it does not begin
  // with a hyphen, which command-line tools would read as an option.
  EXPECT_EQ(groups[2].folder, "module--help");
}

}  // namespace
}  // namespace md::generate_spec
