// A generated project type-checks with the pinned TypeScript against a stand-in of the
// framework's types, and its compiled tools call a loopback API as described.
#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>
#include <thread>

#include "generate_spec/env_example.h"
#include "generate_spec/identifier_forms.h"
#include "generate_spec/module_files.h"
#include "generate_spec/module_registration.h"
#include "generate_spec/operation_groups.h"
#include "generate_spec/text_file.h"
#include "generate_spec_support.h"
#include "platform/process.h"
#include "util/unicode_case.h"

namespace md::generate_spec {
namespace {

namespace fs = std::filesystem;
using test::fixture_dir;
using test::load_model_json;

struct ProgramRun {
  std::optional<int> exit_code;
  std::string out;
  std::string err;
};

// Runs node with the arguments in `cwd`, both output streams drained, killed after the limit.
ProgramRun run_node(const fs::path& cwd, std::vector<std::string> args,
                    std::map<std::string, std::optional<std::string>> env = {}) {
  platform::ProcessSpec spec;
  spec.program = "node";
  spec.args = std::move(args);
  spec.cwd = cwd;
  spec.env = std::move(env);
  spec.stdin_mode = platform::StdioMode::null;
  spec.stdout_mode = platform::StdioMode::pipe;
  spec.stderr_mode = platform::StdioMode::pipe;
  auto child = platform::spawn(spec);
  if (!child) return {std::nullopt, "", child.error()};
  ProgramRun run;
  std::thread err_reader([&] { run.err = md::test::read_all(child->stderr_pipe()); });
  run.out = md::test::read_all(child->stdout_pipe());
  err_reader.join();
  auto status = child->wait_for(std::chrono::seconds(120));
  if (!status) {
    (void)child->kill();
    (void)child->wait();
    run.err += "\n(killed after the time limit)";
  } else {
    run.exit_code = status->code;
  }
  return run;
}

const fs::path kTsc = fs::path(MD_SOURCE_DIR) / "tests/fixtures/npm/node_modules/typescript/bin/tsc";

// Writes the project as generation would: base files, one module per group, the registration
// and .env.example. The framework package is the stand-in.
fs::path write_project(const md::test::TempDir& dir, const GenerationConfig& config) {
  const fs::path project = dir / "project";
  fs::copy(fixture_dir() / "sample_project", project, fs::copy_options::recursive);
  fs::create_directories(project / "node_modules/@quellwork");
  fs::copy(fixture_dir() / "quellwork_core", project / "node_modules/@quellwork/core", fs::copy_options::recursive);
  std::vector<ModuleEntry> modules;
  for (const OperationGroup& group : selected_operation_groups(config)) {
    const fs::path module_dir = project / "src/modules" / group.folder;
    fs::create_directories(module_dir);
    EXPECT_TRUE(write_module_files(module_dir, group, config));
    modules.push_back({group.folder, to_pascal_case(group.name)});
  }
  EXPECT_TRUE(register_module(project, modules).ok());
  EXPECT_TRUE(write_text_file(project / ".env.example", render_env_example(config)));
  return project;
}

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

TEST(GeneratedProject, TypeChecks) {
  md::test::TempDir dir;
  fs::path project = write_project(dir, loopback_config(8080));
  ASSERT_TRUE(fs::exists(kTsc)) << "run scripts/setup to install the test fixtures";
  ProgramRun tsc = run_node(project, {kTsc.string(), "--noEmit", "-p", "."});
  EXPECT_EQ(tsc.exit_code, 0) << tsc.out << tsc.err;
}

struct SeenRequest {
  std::string method;
  std::string target;  // as sent, still percent-encoded
  std::string path;    // decoded
  std::multimap<std::string, std::string> params;
  std::string authorization;
  std::string content_type;
  std::string body;
};

// An API on 127.0.0.1 that records each request; DELETE answers 204 with no body.
class RecordingApi {
 public:
  RecordingApi() {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard lock(mutex_);
        seen_.push_back({req.method, req.target, req.path, {req.params.begin(), req.params.end()},
                         req.get_header_value("Authorization"), req.get_header_value("Content-Type"), req.body});
      }
      if (req.method == "DELETE") {
        res.status = 204;
      } else {
        res.set_content(R"({"answered":")" + req.method + "\"}", "application/json");
      }
    };
    server_.Get(".*", handler);
    server_.Post(".*", handler);
    server_.Delete(".*", handler);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~RecordingApi() {
    server_.stop();
    thread_.join();
  }
  int port() const { return port_; }
  std::vector<SeenRequest> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<SeenRequest> seen_;
};

json run_module(const fs::path& project, const std::string& group, const json& calls,
                const std::map<std::string, std::optional<std::string>>& env) {
  ProgramRun run = run_node(project, {"run_module.mjs", (project / "dist").string(), module_folder_name(group),
                                      to_pascal_case(group), calls.dump()},
                            env);
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  auto parsed = read_json_strict(run.out);
  EXPECT_TRUE(parsed.ok()) << run.out << run.err;
  return parsed.ok() ? parsed->value : json::object();
}

const json* decoration(const json& output, const std::string& decorator, const std::string& class_name,
                       const std::string& member = "") {
  for (const json& d : output["decorations"]) {
    if (d["decorator"] == decorator && d["className"] == class_name && d.value("member", "") == member) return &d;
  }
  return nullptr;
}

TEST(GeneratedProject, CompiledToolsCallTheApi) {
  RecordingApi api;
  md::test::TempDir dir;
  fs::path project = write_project(dir, loopback_config(api.port()));
  ProgramRun tsc = run_node(project, {kTsc.string(), "-p", "."});
  ASSERT_EQ(tsc.exit_code, 0) << tsc.out << tsc.err;
  const std::string origin = "http://127.0.0.1:" + std::to_string(api.port());
  const std::map<std::string, std::optional<std::string>> env = {
      {"PETS_BASE_URL", origin + "/v2"}, {"API_BEARER_TOKEN", "secret-token"}, {"API_KEY", std::nullopt}};

  json pets = run_module(project, "pets",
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
  EXPECT_EQ(seen[0].params, (std::multimap<std::string, std::string>{{"limit", "5"}, {"page-size", "2 big"}}));
  EXPECT_EQ(seen[1].target, "/v2/pets/a%2F..%2F..%2Fadmin");  // the path parameter stays one segment
  EXPECT_EQ(seen[2].method, "POST");
  EXPECT_EQ(seen[2].target, "/v2/owners/o%201/pets?notify=true");
  EXPECT_EQ(json::parse(seen[2].body), json({{"name", "Rex"}, {"tags", {"a"}}}));
  EXPECT_EQ(seen[3].method, "DELETE");
  EXPECT_EQ(seen[3].target, "/v2/pets/7");
  for (const SeenRequest& request : seen) {
    EXPECT_EQ(request.authorization, "Bearer secret-token");
    EXPECT_EQ(request.content_type, "application/json");
  }

  // Outside texts arrive as text: nothing in them ran, and the spec's base path (with its
  // trailing slash) is kept.
  json odd = run_module(project, kHostileGroup,
                        json::array({{{"method", "odd"}, {"input", {{"id", "x y"}, {"it_s", "q'"}}}}}), env);
  ASSERT_EQ(odd["results"].size(), 1u) << odd.dump();
  EXPECT_TRUE(odd["results"][0]["ok"].get<bool>()) << odd.dump();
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
  EXPECT_EQ((*resource)["options"]["uri"], unicode_lower(kHostileGroup) + "://info");

  json untagged = run_module(project, "api", json::array({{{"method", "health"}, {"input", json::object()}}}), env);
  EXPECT_TRUE(untagged["results"][0]["ok"].get<bool>()) << untagged.dump();
  seen = api.seen();
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[5].target, "/v1/health");
}

}  // namespace
}  // namespace md::generate_spec
