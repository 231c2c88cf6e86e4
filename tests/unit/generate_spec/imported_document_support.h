#pragma once
// Small API documents as the interface's importer reads them
// (web/tests/fixtures/spec-import/<name>.model.json): generated with every operation selected,
// compiled with the pinned TypeScript and called against an API on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "generated_project_support.h"
#include "util/text.h"

namespace md::generate_spec::test {

class ImportedDocument : public ::testing::Test {
 protected:
  // The project of the imported model with the API as its base URL, compiled into dist/. With
  // `imported_origin`, the model's own base URL must begin with it, and only that part becomes the
  // API's origin; without, the base URL is the API's "/base". `servers` maps the start of an
  // operation's own server to a path on the API. A server moved to the API leaves its variables.
  void generate(const std::string& model, const std::string& auth = "none", const std::string& imported_origin = "",
                const std::map<std::string, std::string>& servers = {}) {
    json spec = imported(model);
    if (imported_origin.empty()) {
      spec["baseUrl"] = origin() + "/base";
    } else {
      const std::string imported = spec["baseUrl"];
      ASSERT_EQ(imported.rfind(imported_origin, 0), 0u) << imported;
      spec["baseUrl"] = origin() + imported.substr(imported_origin.size());
    }
    spec.erase("server");
    for (json& collection : spec["collections"]) {
      for (json& api : collection["apis"]) {
        const std::string own = api["baseUrl"];
        for (const auto& [start, path] : servers) {
          if (own.rfind(start, 0) != 0) continue;
          api["baseUrl"] = origin() + path + own.substr(start.size());
          api.erase("server");
        }
      }
    }
    ASSERT_NO_FATAL_FAILURE(build(spec, auth));
  }

  // The project of the imported model as it is, its servers the document's.
  void generate_as_imported(const std::string& model, const std::string& auth = "none") {
    ASSERT_NO_FATAL_FAILURE(build(imported(model), auth));
  }

  static json imported(const std::string& model) {
    auto spec = read_json_strict(md::test::read_file(fs::path(MD_SOURCE_DIR) / "web/tests/fixtures/spec-import" /
                                                     (model + ".model.json")));
    EXPECT_TRUE(spec.ok()) << spec.error();
    return spec.ok() ? spec->value : json::object();
  }

  void build(const json& spec, const std::string& auth) {
    json config = config_around(spec);
    config["features"]["auth"] = auth;
    auto read = read_generation_config(config);
    ASSERT_TRUE(read.ok()) << read.error();
    config_ = *read;
    project_ = write_project(dir_, config_);
    ProgramRun tsc = run_node(project_, {kTsc.string(), "-p", "."});
    ASSERT_EQ(tsc.exit_code, 0) << tsc.out << tsc.err;
    groups_ = selected_operation_groups(config_);
  }

  const OperationGroup& group(const std::string& name) {
    for (const OperationGroup& g : groups_) {
      if (g.name == name) return g;
    }
    ADD_FAILURE() << "no group " << name;
    return groups_.front();
  }

  // Calls the tools of the group; every call must succeed.
  json call(const std::string& group_name, const json& calls,
            const std::map<std::string, std::optional<std::string>>& env = {}) {
    json output = run_module(project_, group(group_name), calls, env);
    for (const json& result : output["results"]) EXPECT_TRUE(result["ok"].get<bool>()) << result.dump();
    EXPECT_EQ(output["results"].size(), calls.size()) << output.dump();
    return output;
  }

  // Starts the project's server over stdio and calls its tools over MCP ({name, arguments} each);
  // every call must succeed. Answers the listed tool names and the results.
  json call_over_mcp(const json& calls, const std::map<std::string, std::optional<std::string>>& env = {}) {
    json output = run_over_mcp(calls, env);
    for (const json& result : output["results"]) EXPECT_FALSE(result.value("isError", false)) << result.dump();
    return output;
  }

  // The same, whatever the calls answer. The server reaches no host but loopback: any other
  // request or connection is refused unsent and kept for `outbound`.
  json run_over_mcp(const json& calls, std::map<std::string, std::optional<std::string>> env = {}) {
    const fs::path scripts = fixture_dir() / "mcp_stdio";
    const fs::path sdk = fs::path(MD_SOURCE_DIR) / "tests/fixtures/npm/node_modules/@modelcontextprotocol/sdk";
    env.emplace("NODE_OPTIONS", "--import " + (scripts / "loopback_guard.mjs").string());
    env.emplace("MD_OUTBOUND_LOG", (dir_ / "outbound.log").string());
    ProgramRun run =
        run_node(project_, {(scripts / "call.mjs").string(), project_.string(), sdk.string(), calls.dump()}, env);
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    auto parsed = read_json_strict(run.out);
    EXPECT_TRUE(parsed.ok()) << run.out << run.err;
    if (!parsed.ok()) return json::object();
    EXPECT_EQ(parsed->value["results"].size(), calls.size()) << run.out;
    return parsed->value;
  }

  // The names of every tool of the project, sorted, and the input keys of one.
  static std::vector<std::string> tool_names(const json& output) {
    std::vector<std::string> names;
    for (const json& d : output["decorations"]) {
      if (d["decorator"] == "Tool") names.push_back(d["options"]["name"]);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  static json input_keys(const json& output, const std::string& tool) {
    for (const json& d : output["decorations"]) {
      if (d["decorator"] == "Tool" && d["options"]["name"] == tool) return d["options"]["inputSchema"];
    }
    return nullptr;
  }

  // The hosts other than loopback that the server tried to reach, one JSON record each.
  std::vector<json> outbound() {
    std::vector<json> out;
    if (!fs::exists(dir_ / "outbound.log")) return out;
    for (const std::string& line : md::split(md::test::read_file(dir_ / "outbound.log"), '\n')) {
      if (line.empty()) continue;
      auto record = read_json_strict(line);
      EXPECT_TRUE(record.ok()) << line;
      if (record.ok()) out.push_back(record->value);
    }
    return out;
  }

  std::vector<std::string> targets() {
    std::vector<std::string> out;
    for (const SeenRequest& request : api_.seen()) out.push_back(line_of(request));
    return out;
  }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(api_.port()); }

  RecordingApi api_;
  md::test::TempDir dir_;
  GenerationConfig config_;
  fs::path project_;
  std::vector<OperationGroup> groups_;
};

}  // namespace md::generate_spec::test
