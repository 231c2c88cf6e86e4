/*
 * Gathers one JSON report on the machine's development tools from node_status, version probes and
 * the editor lookup. Node.js, npm and npx come from a single node_status answer, so their entries
 * agree with one another. Python and a found uv are each run as a child process, and the report
 * waits for them. Only Node.js and npm decide critical_tools_ok; an editor changes just the
 * overall text.
 */
#include "lib/workspace/system_environment.h"

#include "lib/workspace/editors.h"
#include "lib/workspace/json_fields.h"
#include "lib/workspace/node_status.h"
#include "lib/workspace/probes.h"
#include "platform/program_lookup.h"
#include "util/text.h"

namespace md {
namespace {

#ifdef _WIN32
constexpr const char* kPython = "python";
#else
constexpr const char* kPython = "python3";
#endif

ChildRun version_probe(const std::string& program) {
  auto spec = probe_spec(program, {"--version"});
  // Keeps a console child from opening a window of its own on Windows.
  spec.no_console_window = true;
  return run_probe(std::move(spec));
}

ToolStatus python_status() {
  ToolStatus tool{"Python3"};
  if (auto version = version_from_output(version_probe(kPython))) {
    tool.installed = true;
    tool.version = version;
    // The command name as it was run, not a full path.
    tool.path = kPython;
  }
  return tool;
}

// uv installs as an executable: it is looked up with every program extension.
ToolStatus uv_status() {
  ToolStatus tool{"uv"};
  auto program = platform::find_program("uv", {});
  if (!program) return tool;
  ChildRun run = version_probe(*program);
  // A successful run is what makes uv installed; if it prints nothing, the version stays unset and
  // the entry still says installed.
  if (!run.succeeded()) return tool;
  tool.installed = true;
  tool.path = program;
  std::string out = utf8_lossy(run.out);
  if (!out.empty()) tool.version = std::string(trim(split(out, '\n').front()));
  return tool;
}

}  // namespace

ordered_json to_json(const ToolStatus& t) {
  ordered_json out;
  out["name"] = t.name;
  out["installed"] = t.installed;
  out["version"] = text_or_null(t.version);
  out["path"] = text_or_null(t.path);
  out["critical"] = t.critical;
  return out;
}

ordered_json check_system_environment() {
  NodeStatus node = node_status();
  ToolStatus nodejs{"Node.js", node.installed, node.version, node.path, true};
  ToolStatus npm{"npm", node.npm_version.has_value(), node.npm_version, std::nullopt, true};
  // npx has no probe of its own: it follows Node.js and shows npm's version, which is withheld
  // when Node.js is not installed.
  ToolStatus npx{"npx", node.installed, node.installed ? node.npm_version : std::nullopt, std::nullopt, true};

  ordered_json out;
  out["nodejs"] = to_json(nodejs);
  out["npm"] = to_json(npm);
  out["npx"] = to_json(npx);
  out["python3"] = to_json(python_status());
  out["uv"] = to_json(uv_status());
  bool any_editor = false;
  for (const Editor& editor : editors()) {
    auto path = find_ide_executable(editor);
    any_editor = any_editor || path.has_value();
    // The editor's id becomes the report's key and environment_name the displayed name; no version
    // is looked up.
    out[editor.id] = to_json(ToolStatus{editor.environment_name, path.has_value(), std::nullopt, path, false});
  }
  bool critical_ok = nodejs.installed && npm.installed;
  // The critical test comes first: with npm missing and an editor found, the text is still
  // "Missing critical dependencies".
  out["overall_status"] = !critical_ok ? "Missing critical dependencies"
                          : !any_editor ? "Core tools ready, but no IDE detected"
                                        : "Ready to create projects";
  out["critical_tools_ok"] = critical_ok;
  return out;
}

}  // namespace md
