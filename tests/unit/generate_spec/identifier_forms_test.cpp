/*
 * Pins the rules that turn outside texts (tags, operation ids, parameter names, paths) into
 * folder, class, method, tool and environment variable names. The first tests call the conversion
 * functions one at a time, and these keep no record of earlier names. The later ones cover
 * ProjectNames, which remembers what it has given out and so depends on the order of calls, and
 * the cut of long tool names. Generated projects depend on these results, so a changed expectation
 * here means renamed files, classes or tools.
 */
#include <gtest/gtest.h>

#include "generate_spec/identifier_forms.h"
#include "generate_spec/project_names.h"

namespace md::generate_spec {
namespace {

// The three forms are independent. The folder replaces characters one for one, and gets "module"
// in front when the result is empty or begins with "-": "-v" gives "module-v". The stem drops
// separators and capitalises each word, with "Api" when nothing is left. The prefix puts "_" for
// each character outside its set, so four characters of Japanese and space give "____".
TEST(IdentifierForms, GroupForms) {
  struct Case {
    const char* group;
    const char* folder;
    const char* stem;
    const char* prefix;
  } cases[] = {
      {"Pet Store", "pet-store", "PetStore", "PET_STORE"},
      {"user's data", "user-s-data", "UserSData", "USER_S_DATA"},
      {"api", "api", "Api", "API"},
      {"getHTTP", "gethttp", "GetHTTP", "GETHTTP"},
      {"--!", "module---", "Api", "___"},    // punctuation only: never an option
      {"", "module", "Api", ""},             // empty first tag: never the modules folder itself
      {"-v", "module-v", "V", "_V"},
      {"a  b", "a--b", "AB", "A__B"},        // runs are not merged
      {"2024 api", "2024-api", "_2024Api", "_2024_API"},  // a digit cannot begin a name
      {"1. Getting Started", "1--getting-started", "_1GettingStarted", "_1__GETTING_STARTED"},
      // The prefix is a name a shell can set: ASCII letters, digits and "_".
      {"Übersicht daten", "übersicht-daten", "ÜbersichtDaten", "_BERSICHT_DATEN"},
      {"straße", "straße", "Straße", "STRASSE"},  // full upper-case mapping of the whole text
      {"ﬁle x", "ﬁle-x", "FleX", "FILE_X"},  // one character upper-cased: the first of "FI"
      {"日本 語", "日本-語", "日本語", "____"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(module_folder_name(c.group), c.folder) << c.group;
    EXPECT_EQ(to_pascal_case(c.group), c.stem) << c.group;
    EXPECT_EQ(environment_prefix(c.group), c.prefix) << c.group;
  }
}

// Missing tags and an empty list both give "api", but an empty first tag is taken as it is: the
// search does not go on to "pets". Case is kept too.
TEST(IdentifierForms, GroupNameIsTheFirstTagOrApi) {
  ParsedApi api;
  EXPECT_EQ(group_name(api), "api");
  api.tags = std::vector<std::string>{};
  EXPECT_EQ(group_name(api), "api");
  api.tags = std::vector<std::string>{"", "pets"};
  EXPECT_EQ(group_name(api), "");
  api.tags = std::vector<std::string>{"Pets", "pets"};
  EXPECT_EQ(group_name(api), "Pets");
}

// Characters are replaced one for one and case is kept. A leading digit, or "²", gets "_" in
// front, and an empty name stays empty.
TEST(IdentifierForms, ParameterIdentifiers) {
  struct Case {
    const char* name;
    const char* identifier;
  } cases[] = {
      {"1st-page", "_1st_page"}, {"pet.id", "pet_id"}, {"page-size", "page_size"}, {"petId", "petId"},
      {"", ""},                  {"²x", "_²x"},        {"größe", "größe"},        {"a b\tc", "a_b_c"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_identifier(c.name), c.identifier) << c.name;
}

// Sets just the four fields that naming reads in these tests. Without an operation id, the name
// and then the method and path come into play.
ParsedApi operation(std::optional<std::string> operation_id, std::string name, std::string method, std::string path) {
  ParsedApi api;
  api.operation_id = std::move(operation_id);
  api.name = std::move(name);
  api.method = std::move(method);
  api.path = std::move(path);
  return api;
}

// The operation id wins, then a name that begins with a letter, then the method with the path:
// "2nd try" on GET /pets/{petId} gives get_pets_pet_id. An id with nothing usable, "...", becomes
// "tool" and does not fall back to the path. Each capital starts a word, hence h_t_t_p_status.
TEST(IdentifierForms, ToolAndMethodNames) {
  struct Case {
    ParsedApi api;
    const char* tool;
    const char* method;
  } cases[] = {
      {operation("getPetById", "x", "GET", "/"), "get_pet_by_id", "getPetById"},
      {operation("HTTPStatus", "x", "GET", "/"), "h_t_t_p_status", "hTTPStatus"},
      {operation(std::nullopt, "List all pets", "GET", "/pets"), "list_all_pets", "listAllPets"},
      {operation(std::nullopt, "2nd try", "GET", "/pets/{petId}"), "get_pets_pet_id", "getPetsPetId"},
      {operation(std::nullopt, "", "GET", "/"), "get", "get"},
      {operation(std::nullopt, "", "Delete", "/a/{b}/{c}"), "delete_a_b_c", "deleteABC"},
      {operation(std::nullopt, "", "GET", "/a//{b}///c"), "get_a_b_c", "getABC"},  // "__" once, "___" as "__"
      {operation("get--pet!!by  id", "x", "GET", "/"), "get_pet_by_id", "getPetById"},
      {operation("...", "x", "GET", "/"), "tool", "tool"},
      {operation(std::nullopt, "Pets: list (all)", "GET", "/"), "pets_list_all", "petsListAll"},
      {operation(std::nullopt, "Übersicht Liste", "GET", "/"), "übersicht_liste", "übersichtListe"},
      {operation(std::nullopt, "_hidden", "GET", "/hidden"), "get_hidden", "getHidden"},
      {operation("5476364f031f5909e4fe3314", "x", "GET", "/"), "5476364f031f5909e4fe3314", "_5476364f031f5909e4fe3314"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tool_name(c.api), c.tool) << c.api.name << " " << c.api.path;
    // Fed the expected tool name, not the computed one, so a fault in one function does not show
    // up as a failure of the other.
    EXPECT_EQ(method_name(c.tool), c.method) << c.tool;
  }
  EXPECT_EQ(method_name(""), "handle");
  EXPECT_EQ(method_name("__"), "handle");
}

// Names that collide after their identifier form: the later ones get a numeric suffix, and
// the root module's class and the class constructor are never taken.
TEST(ProjectNames, LaterCollidingNamesGetASuffix) {
  // One object serves the whole test, because names clash only with those it gave out before.
  ProjectNames names;
  std::vector<std::string> stems;
  // "***" takes Api first, so "api" becomes Api2. The literal "Api2" then finds its own name taken
  // and gets a further 2, giving Api22, not Api3.
  for (const char* group : {"Financial Statistics", "FinancialStatistics", "App", "***", "api", "Api2"}) {
    stems.push_back(names.stem(group));
  }
  EXPECT_EQ(stems, (std::vector<std::string>{"FinancialStatistics", "FinancialStatistics2", "App2", "Api", "Api2",
                                             "Api22"}));

  std::vector<std::pair<std::string, std::string>> tools;
  // The third id equals the name just made for the second operation, so it gets a suffix of its
  // own. Tool and method can clash separately: get_pet_2 is free as a tool, but its method getPet2
  // is taken and becomes getPet22.
  for (const ParsedApi& api : {operation(std::nullopt, "Update a device registration", "PUT", "/d"),
                               operation(std::nullopt, "Update a device registration", "PATCH", "/d"),
                               operation("update_a_device_registration_2", "x", "GET", "/"),
                               operation("constructor", "x", "GET", "/"), operation("getPet2", "x", "GET", "/"),
                               operation("get_pet_2", "x", "GET", "/")}) {
    ToolNames named = names.tool(api);
    tools.emplace_back(named.tool, named.method);
  }
  EXPECT_EQ(tools, (std::vector<std::pair<std::string, std::string>>{
                       {"update_a_device_registration", "updateADeviceRegistration"},
                       {"update_a_device_registration_2", "updateADeviceRegistration2"},
                       {"update_a_device_registration_2_2", "updateADeviceRegistration22"},
                       {"constructor", "constructor2"},
                       {"get_pet2", "getPet2"},
                       {"get_pet_2", "getPet22"},
                   }));
}

// Lengths count characters: 64 two-byte letters fit, 65 are cut on a character, and the hash
// keeps two long names with one beginning apart.
TEST(ProjectNames, LongToolNamesAreCutOnACharacter) {
  std::string fits;
  for (int i = 0; i < 64; ++i) fits += "\xC3\xA9";
  EXPECT_EQ(fitted_tool_name(fits), fits);
  // 65 letters are 130 bytes. The cut keeps 110 bytes, which is 55 whole letters, and adds "_" and
  // eight more bytes: 119 in all.
  const std::string cut = fitted_tool_name(fits + "\xC3\xA9");
  EXPECT_EQ(cut.substr(0, 110), fits.substr(0, 110));
  EXPECT_EQ(cut.size(), 110u + 9u);
  EXPECT_EQ(cut[110], '_');
  // Both names share their first 64 letters and differ in the last character alone, so the ending
  // has to be computed from the full name, not from the part that is kept.
  EXPECT_NE(cut, fitted_tool_name(fits + "x"));
}

}  // namespace
}  // namespace md::generate_spec
