#include <gtest/gtest.h>

#include "generate_spec/module_registration.h"
#include "generate_spec_support.h"

namespace md::generate_spec {
namespace {

using test::expect_golden;
using test::fixture_dir;

const std::vector<ModuleEntry> kPets = {{"pets", "Pets"}};
const std::vector<ModuleEntry> kSeveral = {{"pets", "Pets"}, {"pet-store", "PetStore"}, {"api", "Api"}};

TEST(ModuleRegistration, MatchesTheGoldenFiles) {
  struct Case {
    const char* name;
    std::vector<ModuleEntry> modules;
  } cases[] = {
      {"starter", kPets},                             // [CalculatorModule] becomes [] and takes the names
      {"with_config", kSeveral},                      // ", ]" repaired, then ",\n    " and the names
      {"one_per_line", kSeveral},                     // the lone comma line stays; no leading comma
      {"no_starter", kSeveral},
      {"empty_list", {}},                             // starter removed, nothing added
      {"crlf", kPets},                                // the import line does not match; only the name goes
      {"last_import_unended", kPets},                 // no import line added, the entry still is
      {"nested_array", kPets},                        // the first "]" is the nested one
      {"with_config_duplicate", {kPets[0], kPets[0]}},  // the same folder twice gives two lines
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string before_name = c.name;
    if (before_name == "with_config_duplicate") before_name = "with_config";
    std::string before = md::test::read_file(fixture_dir() / "app_module" / (before_name + ".before.ts"));
    ASSERT_FALSE(before.empty());
    expect_golden(std::string("app_module/") + c.name + ".after.ts", register_modules_in_text(before, c.modules));
  }
}

TEST(ModuleRegistration, EditsTheProjectFileInPlace) {
  md::test::TempDir project;
  auto file = project.write("src/app.module.ts", md::test::read_file(fixture_dir() / "app_module/starter.before.ts"));
  ASSERT_TRUE(register_module(project.path(), kPets).ok());
  EXPECT_EQ(md::test::read_file(file), md::test::read_file(fixture_dir() / "app_module/starter.after.ts"));
}

TEST(ModuleRegistration, Failures) {
  md::test::TempDir project;
  EXPECT_EQ(register_module(project.path(), kPets).error(), "src/app.module.ts not found");

  project.write("src/app.module.ts", "import \xFF\xFE\n");
  EXPECT_EQ(register_module(project.path(), kPets).error(),
            "Failed to read app.module.ts: the file is not valid UTF-8 text");
  EXPECT_EQ(md::test::read_file(project / "src/app.module.ts"), "import \xFF\xFE\n");  // left as it was

  md::test::TempDir folder_project;
  folder_project.mkdir("src/app.module.ts");
  auto unreadable = register_module(folder_project.path(), kPets);
  ASSERT_FALSE(unreadable.ok());
  EXPECT_TRUE(unreadable.error().starts_with("Failed to read app.module.ts: ")) << unreadable.error();
}

}  // namespace
}  // namespace md::generate_spec
