#include "generate_spec/request_body.h"

#include <algorithm>

#include "generate_spec/ts_escape.h"
#include "generate_spec/value_forms.h"
#include "util/text.h"

namespace md::generate_spec {
namespace {

std::string media_essence(std::string_view type) {
  return ascii_lower(trim(type.substr(0, std::min(type.size(), type.find(';')))));
}

// The schema's type; of a list of types the first that is not "null". A schema without one is an
// array when it has items.
std::string schema_type(const json& schema) {
  if (!schema.is_object()) return "";
  auto type = schema.find("type");
  if (type != schema.end() && type->is_string()) return type->get<std::string>();
  if (type != schema.end() && type->is_array()) {
    for (const json& t : *type) {
      if (t.is_string() && t.get<std::string>() != "null") return t.get<std::string>();
    }
  }
  return schema.contains("items") ? "array" : "";
}

// The JSON kind of a Postman request's example body, named as a schema type.
std::string example_type(const json& example) {
  if (example.is_array()) return "array";
  if (example.is_string()) return "string";
  if (example.is_number()) return "number";
  if (example.is_boolean()) return "boolean";
  return "";
}

std::string blob_line(const std::string& content, const std::string& media_type) {
  return "    const body = input.body === undefined ? undefined : new Blob([" + content + "], { type: '" +
         ts_single_quoted(media_type) + "' });";
}

// The form fields as the body; a file of a multipart form goes as a file part named after its
// field, an object as a JSON part.
void add_form_fields(TextLines& out, const ParsedApi& api, const std::vector<std::string>& keys, bool multipart) {
  out.add(multipart ? "    const body = new FormData();" : "    const body = new URLSearchParams();");
  for (std::size_t i = 0; i < api.parameters.size(); ++i) {
    const ApiParameter& p = api.parameters[i];
    if (p.in != "formData") continue;
    const std::string name = "'" + ts_single_quoted(p.name) + "'";
    const std::string value = "input." + keys[i];
    if (multipart && p.type == "file") {
      out.add("    if (" + value + " !== undefined) body.append(" + name + ", new Blob([String(" + value + ")]), " +
              name + ");");
    } else if (multipart && p.type == "array" && p.item_type == "file") {
      out.add("    if (" + value + " !== undefined) " + value + ".forEach((item: unknown) => body.append(" + name +
              ", new Blob([String(item)]), " + name + "));");
    } else if (multipart && p.type == "object") {
      out.add("    if (" + value + " !== undefined) body.append(" + name + ", JSON.stringify(" + value + "));");
    } else {
      out.add(append_line(value_form(p), "body", p.name, keys[i]));
    }
  }
}

}  // namespace

bool sends_body(const ParsedApi& api) {
  const std::string method = ascii_lower(api.method);
  return api.request_body && method != "get" && method != "head";
}

BodyShape body_shape(const ParsedApi& api) {
  if (!sends_body(api)) return {};
  const std::string& written = api.request_body->content_type;
  const std::string essence = media_essence(written);
  if (essence == "application/x-www-form-urlencoded") return {BodyKind::form, ""};
  if (starts_with(essence, "multipart/")) return {BodyKind::multipart, ""};
  if (essence.empty() || essence == "application/json") return {BodyKind::json, ""};
  // A wildcard names no type to send. A string (text or binary) goes as it is, as
  // application/octet-stream; any other value is written as JSON and goes as application/json,
  // which is what a server that takes any type reads. Without a schema, any type or any
  // application type takes a JSON value and the other ranges (image/*) a string.
  const bool range = essence.find('*') != std::string::npos;
  if (ends_with(essence, "+json")) return {BodyKind::json, range ? "" : std::string(trim(written))};
  if (range) {
    const std::optional<json>& schema = api.request_body->schema;
    const bool string = schema ? schema_type(*schema) == "string" : essence != "*/*" && essence != "application/*";
    return string ? BodyShape{BodyKind::raw, "application/octet-stream"} : BodyShape{BodyKind::json, ""};
  }
  return {BodyKind::raw, std::string(trim(written))};
}

bool sends_form_fields(const ParsedApi& api) {
  const BodyKind kind = body_shape(api).kind;
  if (kind != BodyKind::form && kind != BodyKind::multipart) return false;
  return std::any_of(api.parameters.begin(), api.parameters.end(),
                     [](const ApiParameter& p) { return p.in == "formData"; });
}

bool takes_body_input(const ParsedApi& api) { return sends_body(api) && !sends_form_fields(api); }

std::string body_input_schema(const ParsedApi& api, const std::string& source) {
  const BodyShape shape = body_shape(api);
  if (shape.kind == BodyKind::raw) return "z.string()";
  if (shape.kind != BodyKind::json) return "z.record(z.unknown())";
  // A JSON Patch is an array of operations, whatever its schema says.
  if (media_essence(api.request_body->content_type) == "application/json-patch+json") return "z.array(z.unknown())";
  if (!api.request_body->schema) return "z.record(z.unknown())";
  const json& schema = *api.request_body->schema;
  const std::string type = source == "postman" ? example_type(schema) : schema_type(schema);
  if (type == "array") return "z.array(z.unknown())";
  if (type == "string") return "z.string()";
  if (type == "number" || type == "integer") return "z.number()";
  if (type == "boolean") return "z.boolean()";
  return "z.record(z.unknown())";
}

void add_body_lines(TextLines& out, const ParsedApi& api, const std::vector<std::string>& keys) {
  const BodyShape shape = body_shape(api);
  const bool multipart = shape.kind == BodyKind::multipart;
  if (sends_form_fields(api)) {
    add_form_fields(out, api, keys, multipart);
  } else if (shape.kind == BodyKind::form || multipart) {
    out.add(multipart ? "    const body = new FormData();" : "    const body = new URLSearchParams();");
    out.add("    if (input.body !== undefined) {");
    out.add("      Object.entries(input.body).forEach(([key, value]) => body.append(key, String(value)));");
    out.add("    }");
  } else if (shape.kind == BodyKind::raw) {
    out.add(blob_line("String(input.body)", shape.media_type));
  } else if (!shape.media_type.empty()) {
    out.add(blob_line("JSON.stringify(input.body)", shape.media_type));
  } else {
    out.add("    const body = input.body;");
  }
  out.add("    ");
}

}  // namespace md::generate_spec
