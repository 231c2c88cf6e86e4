/*
 * Checks in turn whether Node.js, npm, tsx and the npm registry are usable, and sums the results
 * up in one status text. A single node_status call answers for both Node.js and npm, while tsx and
 * the registry are each tried out. A failed check does not stop the later ones, so the report is
 * filled in completely.
 */
#include "lib/workspace/diagnostics.h"

#include <future>

#include "lib/workspace/json_fields.h"
#include "lib/workspace/node_status.h"
#include "lib/workspace/node_tools.h"
#include "lib/workspace/probes.h"
#include "mcp/http_client.h"
#include "platform/node_locations.h"
#include "platform/program_lookup.h"
#include "shell/settings.h"

namespace md {
namespace {

DiagnosticCheck check(const char* name, bool passed, std::string passed_message, const char* failed_message,
                      std::optional<std::string> details = std::nullopt) {
  return DiagnosticCheck{name, passed, passed ? std::move(passed_message) : failed_message, std::move(details)};
}

// Only the probe's success counts; its output is not looked at.
bool tsx_runs() {
  auto spec = tsx_probe_spec(node_program_names().npx);
  platform::set_child_path(spec, probe_path().value);
  spec.no_console_window = true;
  return run_probe(std::move(spec)).succeeded();
}

}  // namespace

ordered_json to_json(const DiagnosticCheck& c) {
  ordered_json out;
  out["name"] = c.name;
  out["passed"] = c.passed;
  out["message"] = c.message;
  out["details"] = text_or_null(c.details);
  return out;
}

ordered_json to_json(const DiagnosticsReport& r) {
  ordered_json out;
  out["nodejs_check"] = to_json(r.nodejs_check);
  out["npm_check"] = to_json(r.npm_check);
  out["tsx_check"] = to_json(r.tsx_check);
  out["network_check"] = to_json(r.network_check);
  out["overall_status"] = r.overall_status;
  return out;
}

bool registry_reachable(const std::string& url) {
  // The async policy forces a new thread; the default policy could run the request on the caller's
  // thread inside get().
  auto request = std::async(std::launch::async, [url] {
    auto client = mcp::HttpClient::build(mcp::HttpClientOptions{shell::settings().registry_check_timeout});
    if (!client) return false;
    auto reply = client->send(mcp::HttpRequest{"GET", url, {}, std::nullopt});
    // A failed send and any status outside 200 to 299, such as 404, both count as unreachable.
    return reply && reply->status() >= 200 && reply->status() <= 299;
  });
  return request.get();
}

DiagnosticsReport run_diagnostics() {
  DiagnosticsReport r;
  NodeStatus node = node_status();
  // The success text is built before check() chooses, even when Node.js is missing, so an absent
  // version needs a substitute.
  r.nodejs_check = check("Node.js", node.installed, "Node.js " + node.version.value_or("unknown") + " found",
                         "Node.js not found", node.path);
  r.npm_check = check("npm", node.npm_version.has_value(), "npm " + node.npm_version.value_or("") + " found",
                      "npm not found");
  // Without Node.js the probe is not run at all and the check simply fails.
  r.tsx_check = check("tsx", node.installed && tsx_runs(), "tsx is available",
                      "tsx not found (will be installed with project dependencies)");
  const std::string registry = shell::settings().npm_registry_url;
  r.network_check = check("Network", registry_reachable(registry), "npm registry is reachable",
                          "Cannot reach npm registry", registry);

  // Node.js and npm decide how serious a failure is: a missing tsx or an unreachable registry
  // still leaves "Core functionality available", but a missing npm gives "Critical issues found".
  bool all = r.nodejs_check.passed && r.npm_check.passed && r.tsx_check.passed && r.network_check.passed;
  if (all) {
    r.overall_status = "All checks passed";
  } else if (r.nodejs_check.passed && r.npm_check.passed) {
    r.overall_status = "Core functionality available";
  } else {
    r.overall_status = "Critical issues found";
  }
  return r;
}

}  // namespace md
