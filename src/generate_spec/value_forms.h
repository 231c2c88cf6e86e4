#pragma once
// How a parameter's value is written into the query or a form body: one value, every element
// under the parameter's name, the elements joined, or an object's entries.
#include <string>

#include "generate_spec/generation_model.h"

namespace md::generate_spec {

enum class ValueSpread {
  single,          // String(value): an array comma-joined
  repeated,        // name=a&name=b
  joined,          // name=a|b, with the separator
  deep_object,     // name[key]=value, nested ones name[key][0][key]=value (by the file's `deepPairs`)
  object_entries,  // key=value, each entry under its own key
  object_joined,   // name=key,value,key,value, with the separator
};

struct ValueForm {
  ValueSpread spread = ValueSpread::single;
  std::string separator;  // of `joined` and `object_joined`, as TypeScript text inside '...'
};

// The form that the parameter's type and its style, explode or collectionFormat give.
ValueForm value_form(const ApiParameter& p);

// The tool's line that appends the input `key` of parameter `name` to `target` (a
// URLSearchParams or FormData) in that form.
std::string append_line(const ValueForm& form, const std::string& target, const std::string& name,
                        const std::string& key);

// Whether a path, header or cookie value is written in its style (by the file's `styleValue`):
// arrays, objects, and path values of the label and matrix styles. Others are sent as one value.
bool written_in_style(const ApiParameter& p);

// The expressions of the input `key` in its place: a path segment, a header value, and a cookie
// value (pairs already written for a styled one).
std::string path_value(const ApiParameter& p, const std::string& key);
std::string header_value(const ApiParameter& p, const std::string& key);
std::string cookie_value(const ApiParameter& p, const std::string& key);

}  // namespace md::generate_spec
