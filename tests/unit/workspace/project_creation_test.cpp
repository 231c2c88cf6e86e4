/*
 * Checks how a project creation request turns into the arguments for npx, and which values are
 * refused with an error. Both tests start from the same small request and then replace single
 * fields. The first compares the argument list that is built, the second compares the error text.
 */
#include <gtest/gtest.h>

#include "lib/workspace/project_creation.h"
#include "util/text.h"

namespace md {
namespace {

// Author and description stay unset here, so a test that does not assign them sees the defaults.
ProjectCreationRequest request(std::string name, std::string template_name = "starter") {
  return ProjectCreationRequest{std::move(name), std::move(template_name), "/tmp/projects", std::nullopt, std::nullopt};
}

// Template names match exactly: "starter" becomes typescript-starter, while "Starter" and the
// empty name drop the --template option instead of failing. The default description is made from
// the project name, so "demo" gives "demo MCP server".
TEST(CreationArguments, TemplatesAndDefaults) {
  struct Case {
    std::string template_name;
    std::string expected;
  } cases[] = {
      {"starter", "@quellwork/cli@latest init demo --template typescript-starter --description demo MCP server "
                  "--author Marrowdesk"},
      {"full-featured", "@quellwork/cli@latest init demo --template typescript-auth --description demo MCP server "
                        "--author Marrowdesk"},
      {"Starter", "@quellwork/cli@latest init demo --description demo MCP server --author Marrowdesk"},
      {"", "@quellwork/cli@latest init demo --description demo MCP server --author Marrowdesk"},
  };
  // Joining with spaces hides where one argument ends; the vector comparison below checks those
  // borders.
  for (const auto& c : cases) EXPECT_EQ(join(creation_arguments(request("demo", c.template_name)), " "), c.expected);

  auto given = request("demo");
  given.author = "Ada";
  // An empty description counts as given: it is passed on as an empty argument, not replaced by
  // the default.
  given.description = "";
  EXPECT_EQ(creation_arguments(given),
            (std::vector<std::string>{"@quellwork/cli@latest", "init", "demo", "--template", "typescript-starter",
                                      "--description", "", "--author", "Ada"}));
}

// A dash is refused only at the start of a value, so "Ada -x" and "a - b" pass. The NUL case gives
// its length, 3, because a string built from the bare literal would end at "a".
TEST(CreationArguments, ValuesThatCannotBePassedSafelyAreRefused) {
  struct Case {
    std::string name;
    std::optional<std::string> author, description;
    std::string error;  // empty: accepted
  } cases[] = {
      {"demo", std::nullopt, std::nullopt, ""},
      {"my-server_2", "Ada -x", "a - b", ""},
      {"--help", std::nullopt, std::nullopt,
       "Failed to start npx: the project name cannot be passed safely (it begins with \"-\")"},
      {"demo", "-rf", std::nullopt, "Failed to start npx: the author cannot be passed safely (it begins with \"-\")"},
      {"demo", std::nullopt, "--template=x", "Failed to start npx: the description cannot be passed safely (it begins with \"-\")"},
      {"demo", std::nullopt, "line\nbreak", "Failed to start npx: the description cannot be passed safely (it holds NUL, CR or LF)"},
      {"demo", std::string("a\0b", 3), std::nullopt, "Failed to start npx: the author cannot be passed safely (it holds NUL, CR or LF)"},
      {"de\rmo", std::nullopt, std::nullopt, "Failed to start npx: the project name cannot be passed safely (it holds NUL, CR or LF)"},
      {"../up", std::nullopt, std::nullopt, "Failed to start npx: the project name cannot be passed safely (it holds \"/\" or \"\\\")"},
      {"a\\b", std::nullopt, std::nullopt, "Failed to start npx: the project name cannot be passed safely (it holds \"/\" or \"\\\")"},
      {"..", std::nullopt, std::nullopt, "Failed to start npx: the project name cannot be passed safely (it is not a folder name)"},
      {".", std::nullopt, std::nullopt, "Failed to start npx: the project name cannot be passed safely (it is not a folder name)"},
      {"", std::nullopt, std::nullopt, "Failed to start npx: the project name cannot be passed safely (it is not a folder name)"},
  };
  for (const auto& c : cases) {
    auto r = request(c.name);
    r.author = c.author;
    r.description = c.description;
    auto checked = check_creation_values(r);
    EXPECT_EQ(checked ? "" : checked.error(), c.error) << c.name;
  }
}

}  // namespace
}  // namespace md
