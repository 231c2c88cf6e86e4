#pragma once
// The generation model: a parsed API specification with the user's choices, as the interface
// sends it (camelCase keys). Read whole and strictly before any generation step.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "util/json.h"
#include "util/result.h"

namespace md::generate_spec {

// One API key of a requirement: its scheme's name and where it goes.
struct ApiKeyRef {
  std::string scheme;
  std::string name;
  std::string in;
};

struct AuthConfig {
  std::string type;
  std::optional<std::string> name;
  std::optional<std::string> in;
  // Every API key of the requirement, when it names more than one: all of them go together.
  std::optional<std::vector<ApiKeyRef>> keys;
  // The requirement names a bearer scheme beside its API keys: the token goes with them.
  bool bearer = false;
};

struct ServerVariable {
  std::optional<std::string> default_value;  // key "default"
  std::optional<std::vector<std::string>> choices;  // key "enum"
  std::optional<std::string> description;
};

// A server URL whose "{name}" parts are variables.
struct ServerTemplate {
  std::string url;
  std::map<std::string, ServerVariable> variables;
};

struct SecurityScheme {
  std::string type;
  std::optional<std::string> name;
  std::optional<std::string> in;
  std::optional<std::string> scheme;
  std::optional<std::string> description;
};

struct RequestBody {
  std::string content_type;
  std::optional<json> schema;  // any JSON value, unchanged
  bool required = false;
  std::optional<std::string> description;
};

struct ApiParameter {
  std::string name;
  std::string in;
  bool required = false;
  std::string type;
  std::optional<std::string> description;
  std::optional<std::string> default_value;  // key "default"
  // How an array or object value is written into the query or a form: OpenAPI 3 `style` and
  // `explode`, Swagger 2 `collectionFormat`. None of them: as one value.
  std::optional<std::string> style;
  std::optional<bool> explode;
  std::optional<std::string> collection_format;  // key "collectionFormat"
  // A query value whose reserved characters go as they are.
  bool allow_reserved = false;  // key "allowReserved"
  // The kind of an array's items where it is not the array's own: "file" for the binary items of
  // a multipart field.
  std::optional<std::string> item_type;  // key "itemType"
};

struct ParsedApi {
  std::string id;
  std::optional<std::string> operation_id;
  std::string name;
  std::string method;
  std::string path;
  std::string base_url;
  // The servers that the operation or its path item lists; `base_url` is then the first of them.
  std::optional<std::vector<std::string>> servers;
  // The first of them, when its URL holds variables; `base_url` is it with their defaults.
  std::optional<ServerTemplate> server;
  std::optional<std::string> full_url;
  std::vector<ApiParameter> parameters;
  std::optional<RequestBody> request_body;
  std::optional<AuthConfig> auth;
  std::optional<std::string> description;
  std::optional<std::string> summary;
  std::optional<std::vector<std::string>> tags;
};

struct ParsedCollection {
  std::string id;
  std::string name;
  std::optional<std::string> description;
  std::vector<ParsedApi> apis;
};

struct ParsedSpec {
  std::string id;
  std::string title;
  std::optional<std::string> version;
  std::optional<std::string> description;
  std::vector<ParsedCollection> collections;
  std::string base_url;
  std::optional<std::vector<std::string>> servers;
  // The server of `base_url`, when its URL holds variables.
  std::optional<ServerTemplate> server;
  std::optional<AuthConfig> global_auth;
  std::map<std::string, SecurityScheme> security_schemes;
  std::string source;
};

struct GenerationFeatures {
  std::string auth;
  bool widgets = false;
  std::string error_handling;
  bool rate_limiting = false;
  bool caching = false;
  bool health_checks = false;
};

struct GenerationConfig {
  ParsedSpec spec;
  std::vector<std::string> selected_apis;
  std::string project_name;
  std::string project_path;
  std::optional<std::string> author;
  std::optional<std::string> description;
  GenerationFeatures features;
};

// Reads the model from the JSON value of the argument `config`. The first fault met is the
// error, led by the path of its key, e.g. "`spec.collections[0].apis[1].method`: missing
// required key". Keys that a record does not list are ignored.
Result<GenerationConfig> read_generation_config(const json& value);

}  // namespace md::generate_spec
