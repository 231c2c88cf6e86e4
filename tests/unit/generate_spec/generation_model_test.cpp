/*
 * Checks how read_generation_config turns the JSON model into a GenerationConfig, and what it says
 * when it refuses one. Most tests load the petstore sample, change a few places in the JSON and
 * read the result, so their indexes into collections, apis and parameters depend on the order in
 * that fixture. One test builds the smallest accepted model by hand instead. Together they fix the
 * contract: required keys must be present and not null, optional ones may be either, unlisted keys
 * are ignored, and an error names the exact place.
 */
#include <gtest/gtest.h>

#include "generate_spec/generation_model.h"
#include "generate_spec_support.h"

namespace md::generate_spec {
namespace {

using test::load_model_json;

// The expected values are those of petstore_model.json, so a change to that fixture, even of the
// order of its operations, has to be made here too.
TEST(GenerationModel, ReadsEveryRecordOfTheSample) {
  auto config = read_generation_config(load_model_json());
  ASSERT_TRUE(config.ok()) << config.error();
  EXPECT_EQ(config->project_name, "petstore-server");
  EXPECT_EQ(config->author, "Ada");
  EXPECT_EQ(config->features.auth, "none");
  EXPECT_TRUE(config->features.health_checks);
  EXPECT_EQ(config->spec.source, "openapi");
  EXPECT_EQ(config->spec.global_auth->type, "bearer");
  EXPECT_EQ(config->spec.security_schemes.at("bearerAuth").scheme, "bearer");
  ASSERT_EQ(config->spec.collections.size(), 2u);
  const ParsedApi& list = config->spec.collections[0].apis[0];
  EXPECT_EQ(list.operation_id, "listPets");
  EXPECT_EQ(list.parameters[1].name, "page-size");
  EXPECT_FALSE(list.parameters[1].required);
  const ParsedApi& create = config->spec.collections[0].apis[3];
  // Asserted because the next lines dereference the optional body.
  ASSERT_TRUE(create.request_body);
  EXPECT_EQ(create.request_body->content_type, "application/json");
  EXPECT_EQ(create.request_body->schema, json({{"type", "object"}}));
  // Defaults are held as text even when they look like a boolean. A JSON false or 10 in the same
  // place is refused, as the refusal cases show.
  EXPECT_EQ(create.parameters[1].default_value, "false");
  // This operation carries no tags at all, which is kept apart from a list of tags and later puts
  // it in the fallback group.
  EXPECT_FALSE(config->spec.collections[1].apis[0].tags);
}

// The same model is read twice, once without its optional keys and once with them set to null, and
// both must give the same empty fields.
TEST(GenerationModel, AbsentAndNullOptionalKeysMeanNone) {
  // Holds just what the reader demands, so a new required key breaks this test first. Lists of one
  // object need an extra pair of braces: the JSON library turns a list of pairs that begin with a
  // string into an object, not an array.
  json minimal = {
      {"spec",
       {{"id", "s"},
        {"title", "T"},
        {"collections",
         {{{"id", "c"},
           {"name", "n"},
           {"apis",
            {{{"id", "a"},
              {"name", "A"},
              {"method", "GET"},
              {"path", "/"},
              {"baseUrl", "http://x"},
              {"parameters", {{{"name", "p"}, {"in", "query"}, {"required", true}, {"type", "string"}}}}}}}}}},
        {"baseUrl", "http://x"},
        {"securitySchemes", json::object()},
        {"source", "postman"}}},
      {"selectedApis", json::array()},
      {"projectName", "p"},
      {"projectPath", "/tmp"},
      {"features",
       {{"auth", "none"},
        {"widgets", false},
        {"errorHandling", "basic"},
        {"rateLimiting", false},
        {"caching", false},
        {"healthChecks", true}}}};
  auto absent = read_generation_config(minimal);
  ASSERT_TRUE(absent.ok()) << absent.error();

  // Assigning through operator[] adds each key to the copy, leaving `minimal` itself without them.
  json nulls = minimal;
  for (const char* key : {"author", "description"}) nulls[key] = nullptr;
  for (const char* key : {"version", "description", "servers", "globalAuth"}) nulls["spec"][key] = nullptr;
  json& api = nulls["spec"]["collections"][0]["apis"][0];
  for (const char* key : {"operationId", "fullUrl", "requestBody", "auth", "description", "summary", "tags"}) {
    api[key] = nullptr;
  }
  api["parameters"][0]["description"] = nullptr;
  // A null default must mean no default, not the text "null".
  api["parameters"][0]["default"] = nullptr;
  auto with_nulls = read_generation_config(nulls);
  ASSERT_TRUE(with_nulls.ok()) << with_nulls.error();
  // Pointers let one loop check both configurations without copying them.
  for (const auto* config : {&*absent, &*with_nulls}) {
    EXPECT_FALSE(config->author);
    EXPECT_FALSE(config->spec.servers);
    EXPECT_FALSE(config->spec.global_auth);
    const ParsedApi& a = config->spec.collections[0].apis[0];
    EXPECT_FALSE(a.operation_id || a.request_body || a.auth || a.summary || a.tags || a.full_url);
    EXPECT_FALSE(a.parameters[0].default_value);
  }
}

// Each case makes one change to a fresh sample, so the error can come from that change alone. The
// message writes the place as a path with array indexes in brackets: the pointer
// /spec/collections/0/apis/1/method is reported as `spec.collections[0].apis[1].method`.
TEST(GenerationModel, RefusalsNameTheKey) {
  struct Case {
    const char* pointer;  // where the sample is changed
    json value;           // the new value; a discarded value removes the key
    const char* error;
  };
  // A discarded value serves as the removal mark because null is itself a case: a removed /spec is
  // "missing required key", while a null /projectName is "required key is null". A null array
  // element is neither, and is reported as a wrong type.
  const json remove(json::value_t::discarded);
  const Case cases[] = {
      {"/spec", remove, "`spec`: missing required key"},
      {"/projectName", nullptr, "`projectName`: required key is null"},
      {"/selectedApis", "op_list", "`selectedApis`: expected an array of strings, found string"},
      {"/selectedApis/1", 7, "`selectedApis[1]`: expected a string, found number"},
      {"/author", 1, "`author`: expected a string, found number"},
      {"/features/auth", false, "`features.auth`: expected a string, found boolean"},
      {"/features/caching", "true", "`features.caching`: expected a boolean, found string"},
      {"/features/healthChecks", nullptr, "`features.healthChecks`: required key is null"},
      {"/spec/securitySchemes", remove, "`spec.securitySchemes`: missing required key"},
      {"/spec/securitySchemes", nullptr, "`spec.securitySchemes`: required key is null"},
      {"/spec/securitySchemes/bearerAuth/type", remove, "`spec.securitySchemes.bearerAuth.type`: missing required key"},
      {"/spec/globalAuth", "bearer", "`spec.globalAuth`: expected an object, found string"},
      {"/spec/collections/0/apis/1/method", remove, "`spec.collections[0].apis[1].method`: missing required key"},
      {"/spec/collections/0/apis/3/requestBody/contentType", remove,
       "`spec.collections[0].apis[3].requestBody.contentType`: missing required key"},
      {"/spec/collections/0/apis/3/requestBody/required", remove,
       "`spec.collections[0].apis[3].requestBody.required`: missing required key"},
      {"/spec/collections/0/apis/0/parameters/2/required", remove,
       "`spec.collections[0].apis[0].parameters[2].required`: missing required key"},
      {"/spec/collections/0/apis/3/parameters/1/default", false,
       "`spec.collections[0].apis[3].parameters[1].default`: expected a string, found boolean"},
      {"/spec/collections/0/apis/3/parameters/1/default", 10,
       "`spec.collections[0].apis[3].parameters[1].default`: expected a string, found number"},
      {"/spec/collections/0/apis/1/parameters/1/explode", "false",
       "`spec.collections[0].apis[1].parameters[1].explode`: expected a boolean, found string"},
      {"/spec/collections/0/apis/1/parameters/1/style", true,
       "`spec.collections[0].apis[1].parameters[1].style`: expected a string, found boolean"},
      {"/spec/collections/0/apis/0/tags/0", nullptr, "`spec.collections[0].apis[0].tags[0]`: expected a string, found null"},
      {"/spec/collections/1/apis", json::object(), "`spec.collections[1].apis`: expected an array, found object"},
  };
  for (const Case& c : cases) {
    json model = load_model_json();
    json::json_pointer pointer(c.pointer);
    if (c.value.is_discarded()) {
      // The last part of the pointer is passed as a string key, so removal works for object
      // members and not for array elements. For "/spec" the parent is the model itself.
      model[pointer.parent_pointer()].erase(pointer.back());
    } else {
      // Assignment also creates a member the sample lacks, so optional keys such as style can be
      // given a wrong type without being in the fixture.
      model[pointer] = c.value;
    }
    auto config = read_generation_config(model);
    // Fatal, so error() is read just after a refusal.
    ASSERT_FALSE(config.ok()) << c.pointer;
    EXPECT_EQ(config.error(), c.error) << c.pointer;
  }
  // At the root there is no key to name, so the message starts without a path.
  EXPECT_EQ(read_generation_config(json::array()).error(), "expected an object, found array");
}

// The model's three array settings are read side by side without being checked against each other:
// "pipeDelimited" and "multi" describe different ways to write an array, yet both are kept as
// given.
TEST(GenerationModel, ReadsHowArraysAreWritten) {
  json model = load_model_json();
  json& fields = model["spec"]["collections"][0]["apis"][1]["parameters"][1];
  fields["style"] = "pipeDelimited";
  fields["explode"] = false;
  fields["collectionFormat"] = "multi";
  auto config = read_generation_config(model);
  ASSERT_TRUE(config.ok()) << config.error();
  const ApiParameter& read = config->spec.collections[0].apis[1].parameters[1];
  EXPECT_EQ(read.style, "pipeDelimited");
  EXPECT_EQ(read.explode, false);
  EXPECT_EQ(read.collection_format, "multi");
  // The neighbouring parameter was left as it is in the sample, which shows that absent settings
  // stay unset and get no default here.
  const ApiParameter& plain = config->spec.collections[0].apis[1].parameters[0];
  EXPECT_FALSE(plain.style || plain.explode || plain.collection_format);
}

// Required lists and maps may be empty though not missing: securitySchemes as {} passes here,
// while removing it or setting it to null is refused above.
TEST(GenerationModel, AcceptsEmptyListsAndIgnoresUnlistedKeys) {
  json model = load_model_json();
  model["selectedApis"] = json::array();
  model["spec"]["collections"] = json::array();
  model["spec"]["securitySchemes"] = json::object();
  // Unlisted keys are tried at two depths, in the specification and in the features.
  model["spec"]["extra"] = {{"anything", 1}};
  model["features"]["unknownChoice"] = "x";
  auto config = read_generation_config(model);
  ASSERT_TRUE(config.ok()) << config.error();
  EXPECT_TRUE(config->selected_apis.empty());
  EXPECT_TRUE(config->spec.collections.empty());
}

}  // namespace
}  // namespace md::generate_spec
