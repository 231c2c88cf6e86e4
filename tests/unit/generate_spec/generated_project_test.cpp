// A generated project type-checks with the pinned TypeScript against a stand-in of the
// framework's types, and its compiled tools call a loopback API as described.
#include <gtest/gtest.h>

#include "generate_spec/identifier_forms.h"
#include "generated_project_support.h"
#include "util/unicode_case.h"

namespace md::generate_spec {
namespace {

namespace fs = std::filesystem;
using namespace test;

// The port goes into the model before it is read, so the generated code points at the caller's
// server. The base URL ends in a slash, and the later request checks expect it to join a path
// without doubling: "/v1/" and health give "/v1/health".
GenerationConfig loopback_config(int port) {
  json model = load_model_json("loopback_model.json");
  model["spec"]["baseUrl"] = "http://127.0.0.1:" + std::to_string(port) + "/v1/";
  auto config = read_generation_config(model);
  EXPECT_TRUE(config.ok()) << config.error();
  return *config;
}

const std::string kHostileGroup = "user's data */\n\xE2\x80\xA8 `${process.exit(5)}`";
const std::string kHostileDescription =
    "Runs `${process.exit(7)}` at C:\\temp\\u{zz} */ and \xE2\x80\xA8 stays\r\ntext";

// No server is started: 8080 is just text in the configuration, and --noEmit checks the types
// without writing dist.
TEST(GeneratedProject, TypeChecks) {
  md::test::TempDir dir;
  fs::path project = write_project(dir, loopback_config(8080));
  ASSERT_TRUE(fs::exists(kTsc)) << "run scripts/setup to install the test fixtures";
  ProgramRun tsc = run_node(project, {kTsc.string(), "--noEmit", "-p", "."});
  EXPECT_EQ(tsc.exit_code, 0) << tsc.out << tsc.err;
}

// The API starts first because its port is written into the project. This compile has to emit,
// since run_module loads the modules from dist.
TEST(GeneratedProject, CompiledToolsCallTheApi) {
  RecordingApi api;
  md::test::TempDir dir;
  fs::path project = write_project(dir, loopback_config(api.port()));
  ProgramRun tsc = run_node(project, {kTsc.string(), "-p", "."});
  ASSERT_EQ(tsc.exit_code, 0) << tsc.out << tsc.err;
  const std::string origin = "http://127.0.0.1:" + std::to_string(api.port());
  // The override ends in /v2 while the specification says /v1, so a request's path shows which
  // base URL was used. Groups without their own variable here stay on /v1.
  const std::map<std::string, std::optional<std::string>> env = {
      {"PETS_BASE_URL", origin + "/v2"}, {"API_BEARER_TOKEN", "secret-token"}, {"API_KEY", std::nullopt}};

  // An empty operation list is enough for group_of, as run_module takes just the folder and the
  // stem from the group. Inputs use identifier forms such as page_size.
  json pets = run_module(project, group_of("pets", {}),
                         json::array({
                             {{"method", "listPets"}, {"input", {{"limit", 5}, {"page_size", "2 big"}, {"X_Trace", "t"}}}},
                             {{"method", "getPetById"}, {"input", {{"petId", "a/../../admin"}}}},
                             {{"method", "createPet"},
                              {"input", {{"ownerId", "o 1"}, {"notify", true}, {"body", {{"name", "Rex"}, {"tags", {"a"}}}}}}},
                             {{"method", "deletePet"}, {"input", {{"petId", 7}}}},
                         }),
                         env);
  ASSERT_EQ(pets["results"].size(), 4u) << pets.dump();
  for (const json& result : pets["results"]) EXPECT_TRUE(result["ok"].get<bool>()) << result.dump();
  EXPECT_EQ(pets["results"][0]["value"], json({{"answered", "GET"}}));
  EXPECT_EQ(pets["results"][3]["value"], nullptr);  // 204, no body: success
  EXPECT_EQ(pets["app"], "AppModule");

  auto seen = api.seen();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].path, "/v2/pets");
  // The query gets the specification's name back, page_size becoming page-size, and X_Trace must
  // not appear in it.
  EXPECT_EQ(seen[0].params, (std::multimap<std::string, std::string>{{"limit", "5"}, {"page-size", "2 big"}}));
  EXPECT_EQ(seen[1].target, "/v2/pets/a%2F..%2F..%2Fadmin");  // the path parameter stays one segment
  EXPECT_EQ(seen[2].method, "POST");
  // One input object is split three ways: ownerId "o 1" is encoded into the path, notify becomes
  // query text and body alone is sent as the JSON body.
  EXPECT_EQ(seen[2].target, "/v2/owners/o%201/pets?notify=true");
  EXPECT_EQ(json::parse(seen[2].body), json({{"name", "Rex"}, {"tags", {"a"}}}));
  EXPECT_EQ(seen[3].method, "DELETE");
  EXPECT_EQ(seen[3].target, "/v2/pets/7");
  for (const SeenRequest& request : seen) {
    EXPECT_EQ(request.authorization, "Bearer secret-token");
    // Only a request with a body says its type.
    EXPECT_EQ(header_of(request, "Content-Type"), request.method == "POST" ? "application/json" : "(none)");
  }

  // Outside texts arrive as text: nothing in them ran, and the spec's base path (with its
  // trailing slash) is kept.
  json odd = run_module(project, group_of(kHostileGroup, {}),
                        json::array({{{"method", "odd"}, {"input", {{"id", "x y"}, {"it_s", "q'"}}}}}), env);
  ASSERT_EQ(odd["results"].size(), 1u) << odd.dump();
  EXPECT_TRUE(odd["results"][0]["ok"].get<bool>()) << odd.dump();
  // seen() returns a copy, so it is fetched again after each run. Requests accumulate over the
  // test: four from pets put this one at index 4.
  seen = api.seen();
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[4].path, "/v1/odd/`${process.exit(9)}`/x y");
  EXPECT_EQ(seen[4].params, (std::multimap<std::string, std::string>{{"it's", "q'"}}));
  const std::string stem = to_pascal_case(kHostileGroup);
  const json* tool = decoration(odd, "Tool", stem + "Tools", "odd");
  ASSERT_TRUE(tool) << odd.dump();
  EXPECT_EQ((*tool)["options"]["description"], kHostileDescription);
  EXPECT_EQ((*tool)["options"]["inputSchema"], json({"id", "it_s"}));
  const json* module = decoration(odd, "Module", stem + "Module");
  ASSERT_TRUE(module);
  EXPECT_EQ((*module)["options"]["name"], kHostileGroup);
  EXPECT_EQ(json::parse(odd["resource"]["text"].get<std::string>())["module"], kHostileGroup);
  EXPECT_EQ(odd["prompt"][0]["content"]["text"], "How can I use the " + kHostileGroup + " tools?");
  const json* resource = decoration(odd, "Resource", stem + "Resources", "infoResource");
  ASSERT_TRUE(resource);
  // The URI scheme is the whole group name in lower case, not its folder or stem.
  EXPECT_EQ((*resource)["options"]["uri"], unicode_lower(kHostileGroup) + "://info");

  // "api" is the group name that operations without tags fall back to.
  json untagged =
      run_module(project, group_of("api", {}), json::array({{{"method", "health"}, {"input", json::object()}}}), env);
  EXPECT_TRUE(untagged["results"][0]["ok"].get<bool>()) << untagged.dump();
  seen = api.seen();
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[5].target, "/v1/health");
}

}  // namespace
}  // namespace md::generate_spec
