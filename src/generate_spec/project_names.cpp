/*
 * Makes names unique by claiming them in sets that live as long as the project's ProjectNames.
 * Tool names are also cut to the length limit. The method name is derived from the final tool
 * name, so a renamed tool gets a renamed method.
 */
#include "generate_spec/project_names.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "generate_spec/identifier_forms.h"
#include "util/unicode_case.h"

namespace md::generate_spec {

std::string fitted_tool_name(const std::string& name) {
  // Counted and cut in code points, so a cut never splits a multi-byte character.
  std::vector<std::uint32_t> characters = utf8_decode(name);
  if (characters.size() <= kMaxToolNameLength) return name;
  std::uint32_t hash = 2166136261u;  // FNV-1a over the name's bytes
  for (unsigned char byte : name) hash = (hash ^ byte) * 16777619u;
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(hash));
  // 55 characters, "_" and eight digits make 64.
  characters.resize(kMaxToolNameLength - 9);
  std::string fitted;
  for (std::uint32_t c : characters) utf8_append(fitted, c);
  return fitted + "_" + digits;
}

std::string claim_unique(std::set<std::string>& taken, const std::string& name, std::string_view separator) {
  std::string candidate = name;
  for (int n = 2; taken.count(candidate); ++n) candidate = name + std::string(separator) + std::to_string(n);
  taken.insert(candidate);
  return candidate;
}

std::string ProjectNames::stem(std::string_view group) { return claim_unique(stems_, to_pascal_case(group), ""); }

// A suffixed name is fitted in turn, so that a name that fits only without its suffix is cut too.
ToolNames ProjectNames::tool(const ParsedApi& api) {
  const std::string name = tool_name(api);
  std::string tool = fitted_tool_name(name);
  // The number joins the whole name, so a long name's hash changes with each try.
  for (int n = 2; !tools_.insert(tool).second; ++n) tool = fitted_tool_name(name + "_" + std::to_string(n));
  std::string method = claim_unique(methods_, method_name(tool), "");
  return {std::move(tool), std::move(method)};
}

}  // namespace md::generate_spec
