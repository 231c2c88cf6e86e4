#pragma once
// The names that a generated project uses, each a pure function of a text of the specification.
#include <string>
#include <string_view>

#include "generate_spec/generation_model.h"

namespace md::generate_spec {

// The first tag of the operation, or "api" when it has none.
std::string group_name(const ParsedApi& api);

// Lower-cased, every character that is not alphanumeric replaced by "-"; "module" in front when
// that is empty or begins with "-", so that the name is always a folder of its own and never
// reads as an option of the framework's CLI.
std::string module_folder_name(std::string_view group);

// Alphanumerics only, each one after a dropped character (and the first) upper-cased; "Api"
// when nothing remains, "_" in front when it begins with a digit.
std::string to_pascal_case(std::string_view group);

// Upper-cased, every character that is not an ASCII letter or digit replaced by "_", and "_"
// before a leading digit: a name that a shell can set.
std::string environment_prefix(std::string_view group);

// A name for the environment: ASCII letters upper-cased and digits kept, every run of other
// characters one "_", none at either end, and "_" before a leading digit.
std::string environment_name(std::string_view text);

// Every character that is not alphanumeric replaced by "_", and "_" before a leading digit.
std::string sanitize_identifier(std::string_view name);

// snake_case name of the tool, from the operation id, else the name, else method and path.
std::string tool_name(const ParsedApi& api);

// camelCase method of the tool; "handle" when nothing remains, "_" before a leading digit.
std::string method_name(std::string_view tool);

}  // namespace md::generate_spec
