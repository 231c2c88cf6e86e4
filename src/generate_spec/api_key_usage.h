#pragma once
// Which tools send which API key variable when the user chose "api-key": for .env.example and the
// generation's summary.
#include <optional>
#include <string>
#include <vector>

#include "generate_spec/operation_groups.h"
#include "generate_spec/project_environment.h"

namespace md::generate_spec {

struct KeyUsage {
  std::string env;
  std::optional<std::string> scheme;  // the scheme of a variable of its own
  std::vector<std::string> tools;     // the tools that send it, in the order met
};

struct ApiKeyUsage {
  std::vector<KeyUsage> variables;  // API_KEY first, then the variables of their own
  std::size_t tools = 0;            // the project's tools
};

ApiKeyUsage api_key_usage(const std::vector<OperationGroup>& groups, const ProjectEnvironment& environment);

// Which tools send the variable: "every tool", "no tool" or "2 of 5 tools".
std::string usage_text(const KeyUsage& key, std::size_t tools);

struct SummaryLine {
  std::string line;
  std::string stream_type;  // "info", or "warn" when no tool sends any key
};

// One line per variable, or a warning when no tool sends a key; none unless "api-key" is chosen.
std::vector<SummaryLine> api_key_summary(const GenerationConfig& config);

}  // namespace md::generate_spec
