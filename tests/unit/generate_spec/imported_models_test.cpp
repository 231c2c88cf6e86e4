// The interface's importer writes its parsed models to web/tests/fixtures/spec-import/*.model.json;
// each must be a specification that the model reader accepts, with every operation selected.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "generate_spec/generation_model.h"
#include "generate_spec_support.h"
#include "support/test_support.h"
#include "util/json.h"

namespace md::generate_spec {
namespace {

namespace fs = std::filesystem;

// The order is whatever the directory iterator yields, which is unspecified; a missing directory
// throws instead of giving an empty list.
std::vector<fs::path> imported_models() {
  std::vector<fs::path> out;
  const fs::path dir = fs::path(MD_SOURCE_DIR) / "web" / "tests" / "fixtures" / "spec-import";
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // The suffix is 11 characters long, so the length test keeps the subtraction from wrapping
    // below zero; a file named just ".model.json" is left out.
    if (name.size() > 11 && name.compare(name.size() - 11, 11, ".model.json") == 0) out.push_back(entry.path());
  }
  return out;
}

TEST(ImportedModels, EveryGoldenModelIsAccepted) {
  const auto models = imported_models();
  // Without a minimum, an empty list would skip the loop and the test would pass having read
  // nothing.
  ASSERT_GE(models.size(), 7u);
  for (const auto& path : models) {
    SCOPED_TRACE(path.filename().string());
    auto spec = read_json_strict(md::test::read_file(path));
    // A failed ASSERT ends the whole test, so the models after this one go unchecked.
    ASSERT_TRUE(spec.ok()) << spec.error();
    auto config = read_generation_config(test::config_around(spec->value));
    ASSERT_TRUE(config.ok()) << config.error();
    const json& collections = spec->value.at("collections");
    // Equal sizes are required first because the loop indexes both lists with the same i.
    ASSERT_EQ(config->spec.collections.size(), collections.size());
    for (std::size_t i = 0; i < collections.size(); ++i) {
      EXPECT_EQ(config->spec.collections[i].apis.size(), collections[i].at("apis").size());
    }
  }
}

}  // namespace
}  // namespace md::generate_spec
