#pragma once
// Generated projects on disk: written as generation would, compiled with the pinned TypeScript
// against a stand-in of the framework, their modules run with node against an API on 127.0.0.1
// that records each request.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "generate_spec/env_example.h"
#include "generate_spec/module_files.h"
#include "generate_spec/module_registration.h"
#include "generate_spec/operation_groups.h"
#include "generate_spec/text_file.h"
#include "generate_spec_support.h"
#include "platform/process.h"
#include "support/test_support.h"

namespace md::generate_spec::test {

namespace fs = std::filesystem;

struct ProgramRun {
  std::optional<int> exit_code;
  std::string out;
  std::string err;
};

// Runs node with the arguments in `cwd`, both output streams drained, killed after the limit.
inline ProgramRun run_node(const fs::path& cwd, std::vector<std::string> args,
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
  auto status = child->wait_for(md::test::scaled(std::chrono::seconds(120)));
  if (!status) {
    (void)child->kill();
    (void)child->wait();
    run.err += "\n(killed after the time limit)";
  } else {
    run.exit_code = status->code;
  }
  return run;
}

inline const fs::path kTsc = fs::path(MD_SOURCE_DIR) / "tests/fixtures/npm/node_modules/typescript/bin/tsc";

// Writes the project as generation would: base files, one module per group, the registration
// and .env.example. The framework package is the stand-in.
inline fs::path write_project(const md::test::TempDir& dir, const GenerationConfig& config) {
  const fs::path project = dir / "project";
  fs::copy(fixture_dir() / "sample_project", project, fs::copy_options::recursive);
  fs::create_directories(project / "node_modules/@quellwork");
  fs::copy(fixture_dir() / "quellwork_core", project / "node_modules/@quellwork/core", fs::copy_options::recursive);
  std::vector<ModuleEntry> modules;
  const std::vector<OperationGroup> groups = selected_operation_groups(config);
  const ProjectEnvironment environment(config, groups);
  for (const OperationGroup& group : groups) {
    const fs::path module_dir = project / "src/modules" / group.folder;
    fs::create_directories(module_dir);
    EXPECT_TRUE(write_module_files(module_dir, group, config, environment));
    modules.push_back({group.folder, group.stem});
  }
  EXPECT_TRUE(register_module(project, modules).ok());
  EXPECT_TRUE(write_text_file(project / ".env.example", render_env_example(config)));
  return project;
}

struct SeenRequest {
  std::string method;
  std::string target;  // as sent, still percent-encoded
  std::string path;    // decoded
  std::multimap<std::string, std::string> params;
  std::string authorization;
  std::string content_type;
  std::string body;
  httplib::Headers headers;
  httplib::MultipartFormDataMap files;  // the parts of a multipart body
};

inline std::string line_of(const SeenRequest& request) { return request.method + " " + request.target; }

// The request's one header of this name (any case), "(none)" without it and every value joined
// by " | " when it came more than once.
inline std::string header_of(const SeenRequest& request, const std::string& name) {
  auto [first, last] = request.headers.equal_range(name);
  if (first == last) return "(none)";
  std::string out;
  for (auto it = first; it != last; ++it) out += (out.empty() ? "" : " | ") + it->second;
  return out;
}

// An API on 127.0.0.1 that records each request; DELETE answers 204 with no body. Told which
// media types it accepts, it answers a body of any other type 415, as a cluster's API server does.
class RecordingApi {
 public:
  RecordingApi() {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
      std::vector<std::string> accepted;
      {
        std::lock_guard lock(mutex_);
        seen_.push_back({req.method, req.target, req.path, {req.params.begin(), req.params.end()},
                         req.get_header_value("Authorization"), req.get_header_value("Content-Type"), req.body,
                         req.headers, req.files});
        accepted = accepted_;
      }
      const std::string type = req.get_header_value("Content-Type");
      const std::string essence = type.substr(0, type.find(';'));
      if (!accepted.empty() && !req.body.empty() &&
          std::find(accepted.begin(), accepted.end(), essence) == accepted.end()) {
        std::string list;
        for (const std::string& a : accepted) list += (list.empty() ? "" : ", ") + a;
        res.status = 415;
        res.set_content("the body of the request was in an unknown format - accepted media types include: " + list,
                        "text/plain");
        return;
      }
      if (req.method == "DELETE") {
        res.status = 204;
      } else {
        res.set_content(R"({"answered":")" + req.method + "\"}", "application/json");
      }
    };
    server_.Get(".*", handler);
    server_.Post(".*", handler);
    server_.Put(".*", handler);
    server_.Patch(".*", handler);
    server_.Delete(".*", handler);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // A stop before the server runs would be missed, and the join would wait for ever.
    EXPECT_TRUE(md::test::wait_until([this] { return server_.is_running(); }));
  }
  ~RecordingApi() {
    server_.stop();
    thread_.join();
  }
  int port() const { return port_; }
  void accept_only(std::vector<std::string> types) {
    std::lock_guard lock(mutex_);
    accepted_ = std::move(types);
  }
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
  std::vector<std::string> accepted_;
};

inline json run_module(const fs::path& project, const OperationGroup& group, const json& calls,
                const std::map<std::string, std::optional<std::string>>& env) {
  ProgramRun run =
      run_node(project, {"run_module.mjs", (project / "dist").string(), group.folder, group.stem, calls.dump()}, env);
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  auto parsed = read_json_strict(run.out);
  EXPECT_TRUE(parsed.ok()) << run.out << run.err;
  return parsed.ok() ? parsed->value : json::object();
}

inline const json* decoration(const json& output, const std::string& decorator, const std::string& class_name,
                       const std::string& member = "") {
  for (const json& d : output["decorations"]) {
    if (d["decorator"] == decorator && d["className"] == class_name && d.value("member", "") == member) return &d;
  }
  return nullptr;
}

}  // namespace md::generate_spec::test
