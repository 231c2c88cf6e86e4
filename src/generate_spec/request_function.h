#pragma once
// The request function at the top of a tools file, `makeRequest`, with the authentication that
// the features choose.
#include "generate_spec/generation_model.h"
#include "generate_spec/operation_groups.h"
#include "generate_spec/text_lines.h"

namespace md::generate_spec {

// The media type of the form body that the operation sends its form parameters in:
// "application/x-www-form-urlencoded" or "multipart/form-data" as its request body says; empty
// when it sends none.
std::string form_media_type(const ParsedApi& api);

// Whether the group's requests carry more than query and JSON body: header or cookie parameters,
// a form body, or an API key in a cookie. Such a group's request function takes them too.
bool sends_headers_or_forms(const OperationGroup& group, const GenerationConfig& config);

void add_request_function(TextLines& out, const OperationGroup& group, const GenerationConfig& config);

}  // namespace md::generate_spec
