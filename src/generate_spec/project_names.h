#pragma once
// The class-name stems, tool names and method names of one project, each unique in it: a name
// handed out before gets the lowest free numeric suffix from 2 ("Pets2", "list_pets_2",
// "listPets2"), so the later of two colliding modules or tools is the one renamed. Tool names
// stay within the 64 characters that MCP clients take.
#include <cstddef>
#include <set>
#include <string>
#include <string_view>

#include "generate_spec/generation_model.h"

namespace md::generate_spec {

struct ToolNames {
  std::string tool;    // the tool's `name`
  std::string method;  // the method of its class
};

class ProjectNames {
 public:
  // The class-name stem of the group; never "App", the root module's own.
  std::string stem(std::string_view group);
  // The tool name of the operation and the method name made from it; never "constructor".
  ToolNames tool(const ParsedApi& api);

 private:
  std::set<std::string> stems_{"App"};
  std::set<std::string> tools_;
  std::set<std::string> methods_{"constructor"};
};

inline constexpr std::size_t kMaxToolNameLength = 64;

// The name when it has at most 64 characters; else its first 55, "_" and eight hexadecimal digits
// of a hash of the whole name, so that two long names with one beginning stay apart.
std::string fitted_tool_name(const std::string& name);

// `name`, or `name` with separator and the lowest number from 2 that `taken` lacks; the answer
// is added to `taken`.
std::string claim_unique(std::set<std::string>& taken, const std::string& name, std::string_view separator);

}  // namespace md::generate_spec
