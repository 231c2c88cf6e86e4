#pragma once
// The one home of every time limit and remote address. Each has its specified default and can be
// overridden by the environment variable MARROWDESK_<NAME> (durations in milliseconds), so that
// tests point addresses at loopback and shorten waits. No secret lives here.
#include <chrono>
#include <string>

namespace md::shell {

using Millis = std::chrono::milliseconds;

struct Settings {
  // ---- shell ----
  // Time the running instance has to acknowledge a second launch (SINGLE_INSTANCE_HANDOVER_MS).
  Millis single_instance_handover{5000};

  // ---- MCP over stdio ----
  Millis stdio_reply_timeout{60000};     // STDIO_REPLY_TIMEOUT_MS
  Millis stdio_disconnect_grace{3000};   // STDIO_DISCONNECT_GRACE_MS

  // ---- MCP over HTTP ----

  // ---- workspace ----
  Millis probe_timeout{15000};                                   // PROBE_TIMEOUT_MS
  std::string npm_registry_url{"https://registry.npmjs.org/"};   // NPM_REGISTRY_URL
  std::string nodejs_dist_base_url{"https://nodejs.org/dist"};   // NODEJS_DIST_BASE_URL
  std::string framework_cli_package{"@quellwork/cli@latest"};    // FRAMEWORK_CLI_PACKAGE
  Millis file_watch_debounce{500};                               // FILE_WATCH_DEBOUNCE_MS

  // ---- code generation ----

  // ---- web interface ----
};

// The settings of this process, read from the environment on first use.
const Settings& settings();
// Reads the environment again (tests change variables between cases).
void reload_settings();

}  // namespace md::shell
