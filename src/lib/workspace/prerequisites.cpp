/*
 * Collects a readiness report for a project folder by probing Node.js, looking for node_modules,
 * trying tsx and reading the OAuth settings. The checks fill one ProjectPrerequisites in turn,
 * each adding a message to issues when it fails, and a failed check does not stop the later ones.
 * The tsx check depends on the Node.js result and the .env check on whether OAuth is in use, so
 * those two come after what they need. all_met is worked out last from the single flags.
 */
#include "lib/workspace/prerequisites.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/workspace/node_status.h"
#include "lib/workspace/node_tools.h"
#include "lib/workspace/probes.h"
#include "platform/folders.h"
#include "platform/node_locations.h"
#include "platform/program_lookup.h"
#include "util/text.h"

namespace md {
namespace fs = std::filesystem;
namespace {

// A file's text; nothing when it cannot be read or is not UTF-8.
std::optional<std::string> read_utf8(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  // An empty file passes and gives an empty text, which callers can tell from an unreadable one.
  if (in.bad() || !is_valid_utf8(s.str())) return std::nullopt;
  return s.str();
}

struct RequiredVariable {
  const char* name;
  const char* description;
};
// These names are looked for in .env, and the descriptions appear in the missing_env_vars entries.
constexpr RequiredVariable kOAuthVariables[] = {
    {"RESOURCE_URI", "OAuth resource URI"},
    {"AUTH_SERVER_URL", "OAuth authorization server URL"},
};

// A variable is present when a trimmed line that is not a comment begins with its name and holds "=".
bool env_names(const std::string& env_text, const char* name) {
  for (const std::string& raw : split(env_text, '\n')) {
    // Trimming first lets an indented line count and drops the carriage return of a Windows line
    // end. "# RESOURCE_URI=x" is skipped as a comment.
    std::string_view line = trim(raw);
    if (line.empty() || line.front() == '#') continue;
    if (starts_with(line, name) && contains(line, "=")) return true;
  }
  return false;
}

// Looks for the launcher npm puts into node_modules/.bin, a .cmd file on Windows. It tests that
// the file exists and does not run it.
bool local_tsx(const fs::path& project) {
#ifdef _WIN32
  const char* tsx = "tsx.cmd";
#else
  const char* tsx = "tsx";
#endif
  fs::path local = project / "node_modules" / ".bin" / tsx;
  if (!platform::path_exists(platform::path_text(local))) return false;
  log_out("[Prerequisites] Found local tsx at: " + debug_quoted(platform::path_text(local)));
  return true;
}

bool tsx_through_npx(const fs::path& project) {
  ProbePath probe = probe_path();
  log_out("[Prerequisites] Windows Node.js paths: " + debug_list(probe.install_locations));
  auto spec = tsx_probe_spec(node_program_names().npx);
  platform::set_child_path(spec, probe.value);
  // npx runs in the project folder, so the packages installed there are the ones it sees first.
  spec.cwd = project;
  spec.no_console_window = true;
  ChildRun run = run_probe(std::move(spec));
  // A child that did not start has no output to show, just the start error.
  if (!run.started) {
    log_out("[Prerequisites] npx tsx command error: " + run.exit.error());
    return false;
  }
  if (!run.succeeded()) {
    // With an exit status the cause is what npx wrote to its error stream; a run that started but
    // ended without a status gives its own error text.
    std::string cause = run.exit ? utf8_lossy(run.err) : run.exit.error();
    log_out("[Prerequisites] npx tsx check failed: " + cause);
    return false;
  }
  log_out("[Prerequisites] npx tsx check succeeded");
  return true;
}

json texts(const std::vector<std::string>& items) {
  json out = json::array();
  for (const auto& item : items) out.push_back(item);
  return out;
}

}  // namespace

ordered_json to_json(const ProjectPrerequisites& r) {
  ordered_json out;
  out["all_met"] = r.all_met;
  out["node_installed"] = r.node_installed;
  out["npm_installed"] = r.npm_installed;
  out["dependencies_installed"] = r.dependencies_installed;
  out["tsx_available"] = r.tsx_available;
  out["has_oauth"] = r.has_oauth;
  out["oauth_env_configured"] = r.oauth_env_configured;
  out["missing_env_vars"] = texts(r.missing_env_vars);
  out["issues"] = texts(r.issues);
  return out;
}

// Searches the texts for marker words without parsing them, so a mention in a comment counts too.
// The two source files are tried first and one hit is enough; package.json must hold both of its
// words. A file that cannot be read counts as no match.
bool project_uses_oauth(const std::string& project_path) {
  fs::path project = platform::path_from_text(project_path);
  for (const char* source : {"src/index.ts", "src/app.module.ts"}) {
    auto text = read_utf8(project / source);
    if (text && (contains(*text, "OAuthModule") || contains(*text, "oauth-module"))) return true;
  }
  auto manifest = read_utf8(project / "package.json");
  return manifest && contains(*manifest, "quellwork") && contains(*manifest, "oauth");
}

ProjectPrerequisites check_project_prerequisites(const std::string& project_path) {
  fs::path project = platform::path_from_text(project_path);
  ProjectPrerequisites r;

  // Without a Node.js the status is empty, npm version included, so both the Node.js and the npm
  // issue are reported.
  NodeStatus node = probe_system_node();
  r.node_installed = node.installed;
  if (!r.node_installed) {
    r.issues.push_back("Node.js is not installed. Please install Node.js 18+ from https://nodejs.org");
  }
  r.npm_installed = node.npm_version.has_value();
  if (!r.npm_installed) r.issues.push_back("npm is not available. Please ensure npm is installed with Node.js");

  r.dependencies_installed = platform::is_directory(platform::path_text(project / "node_modules"));
  if (!r.dependencies_installed) {
    r.issues.push_back("Dependencies not installed. Run 'npm install' in the project directory");
  }

  // Without Node.js tsx stays unavailable and gets no issue of its own, since the Node.js issue
  // already names the cause.
  if (r.node_installed) {
    // The file test comes first because it is cheap; npx is started only when there is no local
    // tsx.
    r.tsx_available = local_tsx(project) || tsx_through_npx(project);
    if (!r.tsx_available) r.issues.push_back("tsx is not available. Run 'npm install' to install project dependencies");
  }

  r.has_oauth = project_uses_oauth(project_path);
  // A project without OAuth counts as configured, so all_met does not fail on settings it does not
  // need.
  r.oauth_env_configured = !r.has_oauth;
  if (r.has_oauth) {
    fs::path env_file = project / ".env";
    if (!platform::path_exists(platform::path_text(env_file))) {
      // Here oauth_env_configured stays false while missing_env_vars stays empty; the issue text
      // names both variables.
      r.issues.push_back(
          "OAuth is enabled but .env file is missing. Create a .env file with RESOURCE_URI and AUTH_SERVER_URL");
    } else {
      // An unreadable .env is treated as empty, so both variables are listed as missing.
      std::string env_text = read_utf8(env_file).value_or("");
      for (const auto& variable : kOAuthVariables) {
        if (!env_names(env_text, variable.name)) {
          // With just RESOURCE_URI set, the list holds "AUTH_SERVER_URL (OAuth authorization
          // server URL)" and one issue repeats it.
          r.missing_env_vars.push_back(std::string(variable.name) + " (" + variable.description + ")");
        }
      }
      r.oauth_env_configured = r.missing_env_vars.empty();
      if (!r.oauth_env_configured) {
        r.issues.push_back("Missing OAuth environment variables: " + join(r.missing_env_vars, ", "));
      }
    }
  }

  r.all_met = r.node_installed && r.npm_installed && r.dependencies_installed && r.tsx_available &&
              r.oauth_env_configured;
  return r;
}

}  // namespace md
