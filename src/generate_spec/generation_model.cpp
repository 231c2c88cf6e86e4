/*
 * Turns one JSON value into a GenerationConfig, descending from the configuration to the
 * specification, its collections, their operations and the parts of those. Each reader wraps its
 * value in a Record, which insists on an object and hands out keys by expected kind; nested
 * objects go back through a reader passed as a function pointer. The key path travels down with
 * the values, so a mismatch throws a ModelFault that already names its place.
 * read_generation_config catches that exception and returns it as a failed Result.
 */
#include "generate_spec/generation_model.h"

#include <utility>

namespace md::generate_spec {
namespace {

// Thrown to leave any depth of nested readers at once, so that no reader has to pass an error
// upwards.
struct ModelFault {
  std::string text;
};

std::string found_text(const json& value) { return std::string("found ") + value.type_name(); }

// An empty path belongs to the outermost value, whose fault is the reason alone, without a quoted
// key in front.
[[noreturn]] void fault(const std::string& path, const std::string& reason) {
  throw ModelFault{path.empty() ? reason : "`" + path + "`: " + reason};
}

[[noreturn]] void wrong_kind(const std::string& path, const char* expected, const json& value) {
  fault(path, std::string("expected ") + expected + ", " + found_text(value));
}

// The index counts from zero: "spec.collections" with 0 gives "spec.collections[0]", the first
// collection.
std::string element_path(const std::string& path, std::size_t index) {
  return path + "[" + std::to_string(index) + "]";
}

// One JSON object of the model; every getter names the key's full path when it fails.
class Record {
 public:
  // The object check comes first because every getter searches the value by key. The value is held
  // by reference, so the JSON must outlive the Record; the readers keep theirs as a local of one
  // call.
  Record(const json& value, std::string path) : value_(value), path_(std::move(path)) {
    if (!value_.is_object()) wrong_kind(path_, "an object", value_);
  }

  std::string text(const char* key) const { return as_text(required(key), key_path(key)); }

  // Only absence or null gives an empty result; a present value of another kind is still a fault,
  // as in the other optional getters.
  std::optional<std::string> optional_text(const char* key) const {
    const json* v = optional(key);
    if (!v) return std::nullopt;
    return as_text(*v, key_path(key));
  }

  bool boolean(const char* key) const { return as_boolean(required(key), key_path(key)); }

  std::optional<bool> optional_boolean(const char* key) const {
    const json* v = optional(key);
    if (!v) return std::nullopt;
    return as_boolean(*v, key_path(key));
  }

  std::vector<std::string> texts(const char* key) const { return as_texts(required(key), key_path(key)); }

  std::optional<std::vector<std::string>> optional_texts(const char* key) const {
    const json* v = optional(key);
    if (!v) return std::nullopt;
    return as_texts(*v, key_path(key));
  }

  // The element type follows from the reader's return type. An empty array gives an empty vector,
  // and the first bad element ends the whole read.
  template <class T>
  std::vector<T> records(const char* key, T (*read)(const json&, const std::string&)) const {
    const json& v = required(key);
    std::string path = key_path(key);
    if (!v.is_array()) wrong_kind(path, "an array", v);
    std::vector<T> out;
    out.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) out.push_back(read(v[i], element_path(path, i)));
    return out;
  }

  template <class T>
  std::optional<std::vector<T>> optional_records(const char* key, T (*read)(const json&, const std::string&)) const {
    // The lookup only decides whether the list is there; records() then finds the key again, and
    // its null check cannot fail at that point.
    if (!optional(key)) return std::nullopt;
    return records(key, read);
  }

  template <class T>
  T record(const char* key, T (*read)(const json&, const std::string&)) const {
    return read(required(key), key_path(key));
  }

  template <class T>
  std::optional<T> optional_record(const char* key, T (*read)(const json&, const std::string&)) const {
    const json* v = optional(key);
    if (!v) return std::nullopt;
    return read(*v, key_path(key));
  }

  // For objects whose keys are data, such as scheme names, so no key is unexpected here and each
  // value goes through the same reader.
  template <class T>
  std::map<std::string, T> record_map(const char* key, T (*read)(const json&, const std::string&)) const {
    const json& v = required(key);
    std::string path = key_path(key);
    if (!v.is_object()) wrong_kind(path, "an object", v);
    std::map<std::string, T> out;
    // The key joins the path as it is, so a key that holds a dot reads like two steps in an error
    // text.
    for (auto it = v.begin(); it != v.end(); ++it) out.emplace(it.key(), read(*it, path + "." + it.key()));
    return out;
  }

  // Copies the value without checking its kind. An explicit null counts as none here too, so it
  // does not come back as a JSON null.
  std::optional<json> optional_any(const char* key) const {
    const json* v = optional(key);
    if (!v) return std::nullopt;
    return *v;
  }

 private:
  // Only the outermost record has an empty path: there "spec" stands alone, while inside it
  // "title" becomes "spec.title".
  std::string key_path(const char* key) const { return path_.empty() ? key : path_ + "." + key; }

  // Missing and null get different messages. The reference points into the model's JSON, not to a
  // copy.
  const json& required(const char* key) const {
    auto it = value_.find(key);
    if (it == value_.end()) fault(key_path(key), "missing required key");
    if (it->is_null()) fault(key_path(key), "required key is null");
    return *it;
  }

  // Absent and null both mean "none".
  const json* optional(const char* key) const {
    auto it = value_.find(key);
    if (it == value_.end() || it->is_null()) return nullptr;
    return &*it;
  }

  static std::string as_text(const json& v, const std::string& path) {
    if (!v.is_string()) wrong_kind(path, "a string", v);
    return v.get<std::string>();
  }

  static bool as_boolean(const json& v, const std::string& path) {
    if (!v.is_boolean()) wrong_kind(path, "a boolean", v);
    return v.get<bool>();
  }

  // A null element is not skipped as a null key would be: it fails as_text under its own path,
  // such as "selectedApis[0]".
  static std::vector<std::string> as_texts(const json& v, const std::string& path) {
    if (!v.is_array()) wrong_kind(path, "an array of strings", v);
    std::vector<std::string> out;
    out.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) out.push_back(as_text(v[i], element_path(path, i)));
    return out;
  }

  const json& value_;
  std::string path_;
};

ApiKeyRef read_api_key(const json& value, const std::string& path) {
  Record r(value, path);
  // The braces fill the fields by position and all three are strings, so a changed field order in
  // the struct would still compile and swap the values.
  return ApiKeyRef{r.text("scheme"), r.text("name"), r.text("in")};
}

AuthConfig read_auth(const json& value, const std::string& path) {
  Record r(value, path);
  // Filled by position as well; the initializers run from left to right, so the fault reported for
  // a bad "type" comes before one for "keys". An absent "bearer" means false.
  return AuthConfig{r.text("type"), r.optional_text("name"), r.optional_text("in"),
                    r.optional_records("keys", read_api_key), r.optional_boolean("bearer").value_or(false)};
}

ServerVariable read_server_variable(const json& value, const std::string& path) {
  Record r(value, path);
  return ServerVariable{r.optional_text("default"), r.optional_texts("enum"), r.optional_text("description")};
}

ServerTemplate read_server(const json& value, const std::string& path) {
  Record r(value, path);
  // "variables" is required even for a URL that has none; it is then an empty object.
  return ServerTemplate{r.text("url"), r.record_map("variables", read_server_variable)};
}

SecurityScheme read_security_scheme(const json& value, const std::string& path) {
  Record r(value, path);
  return SecurityScheme{r.text("type"), r.optional_text("name"), r.optional_text("in"), r.optional_text("scheme"),
                        r.optional_text("description")};
}

RequestBody read_request_body(const json& value, const std::string& path) {
  Record r(value, path);
  RequestBody body;
  body.content_type = r.text("contentType");
  body.schema = r.optional_any("schema");
  // Unlike "allowReserved" of a parameter, this flag has no fallback: leaving it out is a fault.
  body.required = r.boolean("required");
  body.description = r.optional_text("description");
  return body;
}

ApiParameter read_parameter(const json& value, const std::string& path) {
  Record r(value, path);
  ApiParameter p;
  p.name = r.text("name");
  p.in = r.text("in");
  p.required = r.boolean("required");
  p.type = r.text("type");
  p.description = r.optional_text("description");
  // The default must arrive as text: "10" is read, while the number 10 is a fault.
  p.default_value = r.optional_text("default");
  p.style = r.optional_text("style");
  p.explode = r.optional_boolean("explode");
  p.collection_format = r.optional_text("collectionFormat");
  p.item_type = r.optional_text("itemType");
  p.allow_reserved = r.optional_boolean("allowReserved").value_or(false);
  return p;
}

// An operation's own "baseUrl" is required; nothing here falls back to that of the specification.
// "parameters" must be present too, though it may be an empty array.
ParsedApi read_api(const json& value, const std::string& path) {
  Record r(value, path);
  ParsedApi api;
  api.id = r.text("id");
  api.operation_id = r.optional_text("operationId");
  api.name = r.text("name");
  api.method = r.text("method");
  api.path = r.text("path");
  api.base_url = r.text("baseUrl");
  api.servers = r.optional_texts("servers");
  api.server = r.optional_record("server", read_server);
  api.full_url = r.optional_text("fullUrl");
  api.parameters = r.records("parameters", read_parameter);
  api.request_body = r.optional_record("requestBody", read_request_body);
  api.auth = r.optional_record("auth", read_auth);
  api.description = r.optional_text("description");
  api.summary = r.optional_text("summary");
  api.tags = r.optional_texts("tags");
  return api;
}

ParsedCollection read_collection(const json& value, const std::string& path) {
  Record r(value, path);
  ParsedCollection c;
  c.id = r.text("id");
  c.name = r.text("name");
  c.description = r.optional_text("description");
  c.apis = r.records("apis", read_api);
  return c;
}

ParsedSpec read_spec(const json& value, const std::string& path) {
  Record r(value, path);
  ParsedSpec spec;
  spec.id = r.text("id");
  spec.title = r.text("title");
  spec.version = r.optional_text("version");
  spec.description = r.optional_text("description");
  spec.collections = r.records("collections", read_collection);
  spec.base_url = r.text("baseUrl");
  spec.servers = r.optional_texts("servers");
  spec.server = r.optional_record("server", read_server);
  spec.global_auth = r.optional_record("globalAuth", read_auth);
  // Required like the collections, so a specification without schemes sends an empty object.
  spec.security_schemes = r.record_map("securitySchemes", read_security_scheme);
  spec.source = r.text("source");
  return spec;
}

// "auth" and "errorHandling" are taken as any string; no list of known values is checked here, so
// code that compares them must allow for others.
GenerationFeatures read_features(const json& value, const std::string& path) {
  Record r(value, path);
  GenerationFeatures f;
  f.auth = r.text("auth");
  f.widgets = r.boolean("widgets");
  f.error_handling = r.text("errorHandling");
  f.rate_limiting = r.boolean("rateLimiting");
  f.caching = r.boolean("caching");
  f.health_checks = r.boolean("healthChecks");
  return f;
}

GenerationConfig read_config(const json& value) {
  Record r(value, "");
  GenerationConfig config;
  // The order of these reads decides which fault is reported when there are several: without both
  // "spec.id" and "projectName", the error names "spec.id".
  config.spec = r.record("spec", read_spec);
  config.selected_apis = r.texts("selectedApis");
  config.project_name = r.text("projectName");
  config.project_path = r.text("projectPath");
  config.author = r.optional_text("author");
  config.description = r.optional_text("description");
  config.features = r.record("features", read_features);
  return config;
}

}  // namespace

Result<GenerationConfig> read_generation_config(const json& value) {
  try {
    // Only ModelFault becomes an error result; any other exception, such as one for lack of
    // memory, passes through to the caller.
    return read_config(value);
  } catch (const ModelFault& f) {
    return fail(f.text);
  }
}

}  // namespace md::generate_spec
