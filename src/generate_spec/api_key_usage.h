#pragma once
// Which tools send which credential variable: the API keys with "api-key", and the credential
// that a requirement names beside the chosen kind's (the token beside keys, keys beside the
// token). For .env.example and the generation's summary.
#include <optional>
#include <string>
#include <vector>

#include "generate_spec/operation_groups.h"
#include "generate_spec/project_environment.h"

namespace md::generate_spec {

struct KeyUsage {
  std::string env;
  std::optional<std::string> scheme;  // the scheme of a key variable of its own
  std::vector<std::string> tools;     // the tools that send it, in the order met
};

struct ApiKeyUsage {
  // The variables that some tool sends: API_KEY, the key variables of their own, and with
  // "api-key" the token that requirements name beside keys.
  std::vector<KeyUsage> variables;
  std::size_t tools = 0;  // the project's tools
};

ApiKeyUsage api_key_usage(const GenerationConfig& config, const std::vector<OperationGroup>& groups,
                          const ProjectEnvironment& environment);

// Which tools send the variable: "every tool", "no tool" or "2 of 5 tools".
std::string usage_text(const KeyUsage& key, std::size_t tools);

struct SummaryLine {
  std::string line;
  std::string stream_type;  // "info", or "warn" when no tool sends any key
};

// One line per variable that a tool sends, or, with "api-key", a warning when no tool sends a
// key; none for another choice without such variables.
std::vector<SummaryLine> api_key_summary(const GenerationConfig& config);

}  // namespace md::generate_spec
