#pragma once
// Fixtures of the generator tests: the sample model, operations by id, and golden files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "generate_spec/generation_model.h"
#include "generate_spec/identifier_forms.h"
#include "generate_spec/operation_groups.h"
#include "platform/environment.h"
#include "support/test_support.h"
#include "util/json.h"

namespace md::generate_spec::test {

inline std::filesystem::path fixture_dir() {
  return std::filesystem::path(MD_SOURCE_DIR) / "tests" / "fixtures" / "generate_spec";
}

inline json load_model_json(const std::string& name = "petstore_model.json") {
  auto parsed = read_json_strict(md::test::read_file(fixture_dir() / name));
  EXPECT_TRUE(parsed.ok()) << parsed.error();
  return parsed.ok() ? parsed->value : json();
}

inline GenerationConfig load_model(const std::string& name = "petstore_model.json") {
  auto config = read_generation_config(load_model_json(name));
  EXPECT_TRUE(config.ok()) << config.error();
  return config.ok() ? *config : GenerationConfig{};
}

// The sample generation model around the specification, every operation selected.
inline json config_around(const json& spec) {
  json config = load_model_json();
  config["spec"] = spec;
  config["selectedApis"] = json::array();
  for (const auto& collection : spec.at("collections")) {
    for (const auto& api : collection.at("apis")) config["selectedApis"].push_back(api.at("id"));
  }
  return config;
}

// The operations of the model with these ids, in model order.
inline std::vector<ParsedApi> operations_with_ids(const GenerationConfig& config, std::set<std::string> ids) {
  std::vector<ParsedApi> out;
  for (const auto& collection : config.spec.collections) {
    for (const auto& api : collection.apis) {
      if (ids.count(api.id)) out.push_back(api);
    }
  }
  return out;
}

// The operations as the one group of a project.
inline OperationGroup group_of(const std::string& name, const std::vector<ParsedApi>& operations) {
  ProjectNames names;
  OperationGroup group{name, module_folder_name(name), names.stem(name), environment_prefix(name) + "_BASE_URL", {}};
  for (const ParsedApi& api : operations) group.operations.push_back({api, names.tool(api)});
  return group;
}

// Compares with tests/fixtures/generate_spec/<name> byte for byte. With
// MARROWDESK_UPDATE_GOLDEN=1 the file is written instead (review the change before committing).
inline void expect_golden(const std::string& name, const std::string& actual) {
  const auto path = fixture_dir() / name;
  if (platform::get_env("MARROWDESK_UPDATE_GOLDEN") == std::optional<std::string>("1")) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(path)) << "missing golden file " << path;
  EXPECT_EQ(md::test::read_file(path), actual) << "differs from golden file " << name;
}

}  // namespace md::generate_spec::test
