#pragma once
// How an operation's request body is sent, by the media type that the document gives it: a JSON
// value, form fields (URL-encoded or multipart), or a text or binary string.
#include <string>
#include <vector>

#include "generate_spec/generation_model.h"
#include "generate_spec/text_lines.h"

namespace md::generate_spec {

enum class BodyKind {
  none,
  json,       // the input as JSON
  form,       // application/x-www-form-urlencoded
  multipart,  // multipart/form-data, with the boundary chosen when sent
  raw,        // a string input sent as it is
};

struct BodyShape {
  BodyKind kind = BodyKind::none;
  // The Content-Type of a JSON body of its own type ("application/merge-patch+json") or of a raw
  // body; empty where the request function's own goes (application/json, a form's).
  std::string media_type;
};

// Whether the request carries the operation's body: GET and HEAD requests never do.
bool sends_body(const ParsedApi& api);

BodyShape body_shape(const ParsedApi& api);

// Whether the body is a form made of the operation's form fields (its "formData" parameters),
// each an input of its own; else a form body is the entries of the "body" input.
bool sends_form_fields(const ParsedApi& api);

// Whether the tool has the input "body".
bool takes_body_input(const ParsedApi& api);

// The schema of the "body" input: a string for a raw body, else the type of the body's schema
// (for a Postman request, of its example), an object where it says none.
std::string body_input_schema(const ParsedApi& api, const std::string& source);

// The lines that declare the tool's `body` for the request, then a line of four blanks; `keys`
// are the inputs of the operation's parameters.
void add_body_lines(TextLines& out, const ParsedApi& api, const std::vector<std::string>& keys);

}  // namespace md::generate_spec
