#pragma once
// The readiness report of the machine: Node.js, npm, tsx and the npm registry.
#include <optional>
#include <string>

#include "util/json.h"

namespace md {

struct DiagnosticCheck {
  std::string name;
  bool passed = false;
  std::string message;
  std::optional<std::string> details;
};

struct DiagnosticsReport {
  DiagnosticCheck nodejs_check, npm_check, tsx_check, network_check;
  std::string overall_status;
};

ordered_json to_json(const DiagnosticCheck& check);
ordered_json to_json(const DiagnosticsReport& report);

// Whether a GET of the address answers with a success status within the time limit. The request
// runs on a short-lived thread of its own while the caller waits.
bool registry_reachable(const std::string& url);

DiagnosticsReport run_diagnostics();

}  // namespace md
