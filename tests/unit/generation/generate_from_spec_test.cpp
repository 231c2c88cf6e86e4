// generate_from_spec through the dispatcher, with a stand-in npx on PATH that plays the framework's
// CLI and the TypeScript checker (tests/fixtures/generation/npx_stand_in.mjs).
#include <gtest/gtest.h>

#include "generate_spec/env_example.h"
#include "generate_spec/module_file.h"
#include "generate_spec/operation_groups.h"
#include "generate_spec/tools_file.h"
#include "platform/environment.h"
#include "support/dispatch_support.h"
#include "unit/workspace/toolchain_machine.h"
#include "util/text.h"

namespace md {
namespace {

namespace fs = std::filesystem;
using test::OutputLine;

// Built from the source folder set at compile time, so the tests find their fixtures from any
// working directory.
const fs::path kFixtures = fs::path(MD_SOURCE_DIR) / "tests" / "fixtures";

// The real node, found before a test machine narrows PATH to its stubs.
const std::string kRealNode = [] {
  // Without a node on PATH the bare name stays, and the shell looks it up when the stub runs.
  auto node = platform::search_path("node", platform::get_env("PATH").value_or(""));
  return node ? node->string() : std::string("node");
}();

// What the type check meets when the project has no checker of its own. The warning line must
// carry it whole, the last line feed included.
const char* kNpxRefusal =
    "npm error npx canceled due to missing packages and no YES option: [\"tsc@2.0.4\"]\n"
    "npm error A complete log of this run can be found in: /tmp/npm-debug.log\n";

class GenerateFromSpec : public ::testing::Test {
 protected:
  void SetUp() override {
    machine.system_node();
    // The single quotes keep a path with spaces in one piece, and "$@" passes the arguments on
    // unsplit, so that "shop MCP server" arrives as one argument. With exec, node takes the
    // shell's place and its exit status is the one the backend sees.
    machine.tool("bin/npx", "exec '" + kRealNode + "' '" + (kFixtures / "generation/npx_stand_in.mjs").string() +
                                "' \"$@\"\n");
    machine.set_env("STAND_IN_CALLS", (machine.root / "calls.txt").string());
  }

  // The shop model under another project name. The parent folder is read at the time of the call,
  // so a test that changes `parent` must do so before it asks for a model.
  json model(const std::string& project_name = "shop") {
    auto parsed = read_json_strict(test::read_file(kFixtures / "generation/shop_model.json"));
    // An EXPECT, since the ASSERT macros return without a value and cannot stand in a function
    // that returns one.
    EXPECT_TRUE(parsed.ok()) << parsed.error();
    json config = parsed->value;
    config["projectName"] = project_name;
    config["projectPath"] = parent.string();
    return config;
  }
  // Reads the model as the generator's own type, so that a test can work out the expected groups
  // and files apart from the run it checks.
  generate_spec::GenerationConfig read(const json& config) {
    auto read = generate_spec::read_generation_config(config);
    EXPECT_TRUE(read.ok()) << read.error();
    return *read;
  }
  test::Answer generate(const json& config) { return backend.call("generate_from_spec", {{"config", config}}); }

  // Each call of the stand-in: its folder, the arguments in brackets, what it read on input.
  std::vector<std::string> calls() {
    if (!fs::exists(machine.root / "calls.txt")) return {};
    auto lines = split(test::read_file(machine.root / "calls.txt"), '\n');
    // The line feed after the last call leaves an empty piece at the end of the split; with it,
    // one call would count as two.
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }
  // The lines after the last one with this text.
  std::vector<OutputLine> lines_after(const std::string& line) {
    auto lines = test::cli_lines(*backend.app);
    // Searches from the end because the backend keeps the lines of earlier generations in the same
    // test. base() of the match points just past it, so the result starts with the following line;
    // without a match it is the beginning, and all lines come back.
    auto it = std::find_if(lines.rbegin(), lines.rend(), [&](const OutputLine& l) { return l.line == line; });
    return std::vector<OutputLine>(it.base(), lines.end());
  }

  // Must stay above `parent`, whose initial value is built from machine.root: members are
  // initialized in the order they are declared.
  test::Machine machine;
  test::Backend backend;
  fs::path parent = machine.root / "projects/new";  // made with its parents
};

// One whole run checked from four sides: the answer, the output lines in their order, the calls of
// npx and the files on disk. The selection counts 6 APIs, while the modules come to 2 + 1 + 1 + 1
// = 5 tools.
TEST_F(GenerateFromSpec, LinesCallsFilesAndResult) {
  json config = model();
  const fs::path project = parent / "shop";
  auto answer = generate(config);
  ASSERT_TRUE(answer.ok) << answer.text;
  // Compared as text, not as parsed JSON, so the order of the keys and the explicit null are part
  // of what is checked.
  EXPECT_EQ(answer.text, R"({"success":true,"project_path":")" + project.string() +
                             R"(","project_name":"shop","error":null})");

  // Each selected operation once, "Pets" and "pets" one module under the name met first, groups
  // in the order met, a group whose folder would read as an option under a prefixed folder.
  EXPECT_EQ(test::cli_lines(*backend.app),
            (std::vector<OutputLine>{
                {"Generating project 'shop' from openapi spec...", "info"},
                {"Selected 6 APIs", "info"},
                {"Running: npx @quellwork/cli@latest init shop --template typescript-starter --description shop MCP "
                 "server --author Marrowdesk", "info"},
                {"Scaffolding shop", "stdout"},
                {"Done", "stdout"},
                {"npm warn deprecated glob", "stderr"},
                {"Error: nothing really", "error"},
                {"Base project created, generating API modules...", "info"},
                {"Generating authentication guard...", "info"},
                {"✓ Generated authentication guard", "info"},
                {"Generating module for 'pets'...", "info"},
                {"✓ Generated module 'pets' with 2 tools", "info"},
                {"Generating module for 'store'...", "info"},
                {"✓ Generated module 'store' with 1 tools", "info"},
                {"Generating module for 'api'...", "info"},
                {"✓ Generated module 'api' with 1 tools", "info"},
                {"Generating module for '--help'...", "info"},
                {"✓ Generated module '--help' with 1 tools", "info"},
                {"✓ Registered all modules in app.module.ts", "info"},
                {"Generating TypeScript types for tools...", "info"},
                {"✓ Generated TypeScript types", "info"},
                {"Verifying type safety (tsc)...", "info"},
                {std::string("Warning: TypeScript checker not available, type check skipped: ") + kNpxRefusal, "warn"},
                {"Generated .env.example with configuration", "info"},
                {"Project generated successfully!", "info"},
                {"Location: " + project.string(), "info"}}));

  // Only init runs in the parent folder, as the project does not exist before it; the later calls
  // run inside the project. The type check has no "generate" prefix and puts "--" before tsc, so
  // that --noEmit is not read as an option of npx.
  const std::string p = project.string() + " [@quellwork/cli@latest] [generate] ";
  EXPECT_EQ(calls(), (std::vector<std::string>{
                         parent.string() + " [@quellwork/cli@latest] [init] [shop] [--template] [typescript-starter] "
                                           "[--description] [shop MCP server] [--author] [Marrowdesk] stdin=\"\\n\"",
                         p + "[guard] [auth] [--force] stdin=\"\"",
                         p + "[module] [pets] [--force] stdin=\"\"",
                         p + "[module] [store] [--force] stdin=\"\"",
                         p + "[module] [api] [--force] stdin=\"\"",
                         p + "[module] [module--help] [--force] stdin=\"\"",
                         p + "[types] stdin=\"\"",
                         project.string() + " [--no] [--] [tsc] [--noEmit] stdin=\"\"",
                     }));

  // The expected files come from the same renderers, called directly. This checks that each
  // group's text lands in the right file; what the renderers write is not judged here.
  const generate_spec::GenerationConfig read_config = read(config);
  const auto groups = generate_spec::selected_operation_groups(read_config);
  ASSERT_EQ(groups.size(), 4u);
  const generate_spec::ProjectEnvironment environment(read_config, groups);
  for (const auto& group : groups) {
    // The folder's name is also the stem of its files: the group "--help" gives
    // src/modules/module--help/module--help.tools.ts.
    const fs::path base = project / "src/modules" / group.folder / group.folder;
    EXPECT_EQ(test::read_file(base.string() + ".tools.ts"),
              generate_spec::render_tools_file(group, read_config, environment))
        << group.folder;
    EXPECT_EQ(test::read_file(base.string() + ".module.ts"), generate_spec::render_module_file(group.name, group.stem));
    EXPECT_TRUE(fs::exists(base.string() + ".resources.ts"));
    EXPECT_TRUE(fs::exists(base.string() + ".prompts.ts"));
  }
  // Written out in full, since the file is the starter's with its imports replaced: one import per
  // group in the order of the groups, and the class name HelpModule although the folder is
  // module--help.
  EXPECT_EQ(test::read_file(project / "src/app.module.ts"),
            "import { Module } from '@quellwork/core';\n"
            "import { PetsModule } from './modules/pets/pets.module.js';\n"
            "import { StoreModule } from './modules/store/store.module.js';\n"
            "import { ApiModule } from './modules/api/api.module.js';\n"
            "import { HelpModule } from './modules/module--help/module--help.module.js';\n"
            "\n"
            "@Module({\n"
            "  name: 'sample-generated-server',\n"
            "  version: '1.0.0',\n"
            "  imports: [PetsModule,\n    StoreModule,\n    ApiModule,\n    HelpModule],\n"
            "})\n"
            "export class AppModule {}\n");
  // The starter's sample module has to go from the disk as well as from the imports.
  EXPECT_FALSE(fs::exists(project / "src/modules/calculator"));
  EXPECT_FALSE(fs::exists(project / "src/modules/--help"));
  EXPECT_TRUE(fs::exists(project / "src/guards/auth.ts"));
  EXPECT_EQ(test::read_file(project / ".env.example"), generate_spec::render_env_example(read_config));
}

// The check runs the project's own checker through the real npx, which must leave "--noEmit" to
// the checker: the project gets no build output.
TEST_F(GenerateFromSpec, TheGeneratedProjectTypeChecks) {
  // With this set the check finds a checker and passes; without it the step ends in the refusal
  // that the test above expects.
  machine.set_env("STAND_IN_TYPESCRIPT", "1");
  auto answer = generate(model());
  ASSERT_TRUE(answer.ok) << answer.text;
  auto after = lines_after("Verifying type safety (tsc)...");
  // Stops here when nothing follows the line, because front() of an empty vector is undefined.
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after.front(), (OutputLine{"✓ Type verification passed", "info"}));
  EXPECT_FALSE(fs::exists(parent / "shop/dist"));

  // Errors of the checker come back whole in one "warn" line, and the generation still succeeds.
  machine.set_env("STAND_IN_TYPE_ERROR", "1");
  // Needs another name: the folder "shop" now holds the first project, and a folder with content
  // is refused.
  answer = generate(model("broken"));
  ASSERT_TRUE(answer.ok) << answer.text;
  after = lines_after("Verifying type safety (tsc)...");
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after.front().stream_type, "warn");
  EXPECT_TRUE(starts_with(after.front().line, "Warning: Type errors found: src/broken.ts(1,14): error TS2322"))
      << after.front().line;
}

// Specifications read by the interface's importer (its golden models) get past the model and
// become projects, one module per group of their operations.
TEST_F(GenerateFromSpec, ImportedSpecificationsBecomeProjects) {
  for (const char* name : {"openapi30-pets", "postman21-folders", "openapi-deep-refs"}) {
    SCOPED_TRACE(name);
    auto spec = read_json_strict(test::read_file(fs::path(MD_SOURCE_DIR) / "web/tests/fixtures/spec-import" /
                                                 (std::string(name) + ".model.json")));
    ASSERT_TRUE(spec.ok()) << spec.error();
    json config = model(name);
    config["spec"] = spec->value;
    // The ids of the shop model mean nothing in the specification just put in, so the selection is
    // rebuilt from all operations of all its collections.
    config["selectedApis"] = json::array();
    for (const auto& collection : spec->value.at("collections")) {
      for (const auto& api : collection.at("apis")) config["selectedApis"].push_back(api.at("id"));
    }
    auto answer = generate(config);
    ASSERT_TRUE(answer.ok) << answer.text;
    const auto groups = generate_spec::selected_operation_groups(read(config));
    // No collection is lost, split or merged: these models give as many groups as they have
    // collections.
    EXPECT_EQ(groups.size(), spec->value.at("collections").size());
    for (const auto& group : groups) {
      EXPECT_TRUE(fs::exists(parent / name / "src/modules" / group.folder / (group.folder + ".tools.ts"))) << group.folder;
    }
    EXPECT_TRUE(fs::exists(parent / name / ".env.example"));
  }
}

// With "API Key" chosen, the summary says which tools send the key, or warns that none does.
TEST_F(GenerateFromSpec, TheSummarySaysWhichToolsSendTheApiKey) {
  json config = model("keyed");
  config["features"]["auth"] = "api-key";
  config["spec"]["globalAuth"] = {{"type", "api-key"}, {"name", "X-Key"}, {"in", "header"}};
  // A requirement of the operation itself goes before the global one. This tool asks for oauth2
  // and so does not send the key, which leaves 4 of the 5.
  config["spec"]["collections"][1]["apis"][1]["auth"] = {{"type", "oauth2"}};
  ASSERT_TRUE(generate(config).ok);
  // The summary line comes directly after this one, so front() also checks its place.
  EXPECT_EQ(lines_after("Generated .env.example with configuration").front(),
            (OutputLine{"API key API_KEY: sent by 4 of 5 tools", "info"}));

  // A fresh model, without the oauth2 operation of the first part. The key is still chosen as a
  // feature, but the only requirement set here is a bearer token.
  config = model("unkeyed");
  config["features"]["auth"] = "api-key";
  config["spec"]["globalAuth"] = {{"type", "bearer"}};
  ASSERT_TRUE(generate(config).ok);
  EXPECT_EQ(lines_after("Generated .env.example with configuration").front(),
            (OutputLine{"Warning: no tool sends API_KEY: the requirements of the selected operations name no API key",
                        "warn"}));
  // The variable is still written to the file, with a note above it that says why it has no
  // effect.
  EXPECT_TRUE(contains(test::read_file(parent / "unkeyed/.env.example"),
                       "\n# Sent by no tool: the requirements of the selected operations name no API key.\n"
                       "API_KEY=your_api_key_here\n"));
}

TEST_F(GenerateFromSpec, EmptySelectionAndAFloodOnStandardError) {
  // The flood is 1024 lines of 1023 characters and a line feed, 1024 * 1024 bytes, far more than a
  // pipe holds. A backend that waited for standard output before it read standard error would
  // hang, as the CLI would be stuck in its write.
  machine.set_env("STAND_IN_INIT", "flood");
  json config = model();
  config["selectedApis"] = json::array();
  // Leaves out the guard step, so that the three calls counted below are the ones every successful
  // run makes.
  config["features"]["auth"] = "none";
  auto answer = generate(config);  // 1 MiB on the CLI's error stream before its first output line
  ASSERT_TRUE(answer.ok) << answer.text;
  auto lines = test::cli_lines(*backend.app);
  std::size_t flood = std::count(lines.begin(), lines.end(), OutputLine{std::string(1023, 'x'), "stderr"});
  EXPECT_EQ(flood, 1024u);
  // With no groups there is no module line between these two.
  EXPECT_EQ(lines_after("Base project created, generating API modules...").front(),
            (OutputLine{"✓ Registered all modules in app.module.ts", "info"}));

  const fs::path project = parent / "shop";
  EXPECT_EQ(calls().size(), 3u);  // init, types, the type check: no guard, no module
  EXPECT_EQ(test::read_file(project / "src/app.module.ts"),
            "import { Module } from '@quellwork/core';\n\n@Module({\n  name: 'sample-generated-server',\n"
            "  version: '1.0.0',\n  imports: [],\n})\nexport class AppModule {}\n");
  EXPECT_FALSE(fs::exists(project / "src/modules/calculator"));
  EXPECT_EQ(test::read_file(project / ".env.example"),
            "# API Configuration\nAPI_BASE_URL=https://shop.example.com/v1\n\n\n# Server Configuration\nPORT=3000\n");
}

TEST_F(GenerateFromSpec, FailedSteps) {
  // Each part breaks a later step than the one before, under a project name of its own, so that no
  // folder left behind can cause the next refusal.
  machine.set_env("STAND_IN_INIT", "fail");
  EXPECT_EQ(generate(model("a")).text, "Project creation failed");
  EXPECT_EQ(test::cli_lines(*backend.app).back(), (OutputLine{"Error: nothing really", "error"}));  // forwarded
  // Counted before the next part, since the record of calls grows through the whole test. One call
  // means that nothing ran after the failed init.
  EXPECT_EQ(calls().size(), 1u);

  // Here init ends without an error but leaves no folder, which gives a message different from
  // that of a failed init.
  machine.set_env("STAND_IN_INIT", "no-folder");
  EXPECT_EQ(generate(model("b")).text, "Project directory was not created");
  EXPECT_EQ(test::cli_lines(*backend.app).back(), (OutputLine{"Error: nothing really", "error"}));

  // A module the CLI could not make: its error text as a warning, then the write fails.
  machine.set_env("STAND_IN_INIT", "");
  // A failed module call alone only warns. What ends the run is the write of store.tools.ts into a
  // folder that the CLI never made.
  machine.set_env("STAND_IN_MODULE_FAIL", "store");
  EXPECT_EQ(generate(model("c")).text, "Failed to write tools file: No such file or directory");
  auto lines = test::cli_lines(*backend.app);
  EXPECT_EQ(lines.back(), (OutputLine{"Warning: CLI generation failed for 'store': Error: cannot generate module store\n"
                                      "  at the stand-in\n",
                                      "warn"}));
  EXPECT_TRUE(fs::exists(parent / "c/src/modules/pets/pets.tools.ts"));  // earlier steps stay

  // The last part, as no later generation in this test could start npx.
  fs::remove(machine.bin() / "npx");
  EXPECT_EQ(generate(model("d")).text, "Failed to start npx: No such file or directory");
}

// Names that climb out of the parent, stand for a folder itself, hold a separator, read as an
// option or are empty, then an author that reads as an option and a description of two lines. All
// are refused before anything is started or written.
TEST_F(GenerateFromSpec, RefusedValuesRunNothing) {
  struct Case {
    const char* key;
    json value;
  } cases[] = {
      {"projectName", "../escape"}, {"projectName", ".."},     {"projectName", "."},
      {"projectName", "a/b"},       {"projectName", "-rf"},    {"projectName", ""},
      {"author", "--registry=x"},   {"description", "two\nlines"},
  };
  for (const auto& c : cases) {
    json config = model();
    config[c.key] = c.value;
    auto answer = generate(config);
    EXPECT_FALSE(answer.ok) << c.value;
    EXPECT_TRUE(starts_with(answer.text, "Failed to start npx: the ")) << answer.text;
  }
  // A model that does not fit is refused by the dispatcher with the reader's text.
  json config = model();
  // Refused one stage earlier than the values above, so the text names the command and the key
  // instead of npx.
  config["features"].erase("auth");
  EXPECT_EQ(generate(config).text,
            "Invalid argument 'config' for command 'generate_from_spec': `features.auth`: missing required key");
  EXPECT_EQ(backend.call("generate_from_spec").text,
            "Invalid argument 'config' for command 'generate_from_spec': missing required key");

  EXPECT_TRUE(calls().empty());
  // The parent would be made along with the project, so its absence shows that the refusals come
  // before any folder is created.
  EXPECT_FALSE(fs::exists(parent));
  EXPECT_TRUE(test::cli_lines(*backend.app).empty());
}

// Nothing of the pipeline (the CLI's init, the starter module's removal, .env.example) reaches a
// project folder that holds anything; an empty one is generated into.
TEST_F(GenerateFromSpec, AnExistingProjectFolderIsRefusedUntouched) {
  test::TempDir root;
  // Set before the first call of model(), which copies it into the configuration.
  parent = root.path();
  const auto cases = test::write_taken_places(root, "shop");
  root.write("shop/src/index.ts", "export {};\n");
  // Taken after the last file is put in place and compared once after all refusals, so a change
  // made by any one of them shows.
  const auto before = test::folder_contents(root.path());
  for (const auto& [name, kind] : cases) {
    auto answer = generate(model(name));
    EXPECT_EQ(answer.text, test::taken_folder_text(kind, name, root.path()));
    EXPECT_FALSE(answer.ok);
  }
  EXPECT_EQ(test::folder_contents(root.path()), before);
  EXPECT_TRUE(calls().empty());
  EXPECT_TRUE(test::cli_lines(*backend.app).empty());

  // Existing is not the reason for a refusal, content is: the same parent takes a project in an
  // empty folder, and the pipeline runs to its end there.
  root.mkdir("empty");
  auto answer = generate(model("empty"));
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_FALSE(fs::exists(root / "empty/src/modules/calculator"));
  EXPECT_TRUE(fs::exists(root / "empty/.env.example"));
}

}  // namespace
}  // namespace md
