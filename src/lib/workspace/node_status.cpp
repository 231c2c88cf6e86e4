/*
 * Finds a usable Node.js by running candidates with --version and trusting only those that answer.
 * A system Node.js is sought first through the probe PATH, then in the install folders, and the
 * private copy is tried last; the first hit becomes a NodeStatus, which the JSON functions turn
 * into answers. What the path field holds depends on the source: a bare program name, a full
 * program path or the private copy's folder, and the tsx check relies on telling these apart.
 * Nothing is cached, so each status call starts child processes again.
 */
#include "lib/workspace/node_status.h"

#include <filesystem>

#include "lib/workspace/json_fields.h"
#include "lib/workspace/node_tools.h"
#include "lib/workspace/probes.h"
#include "platform/folders.h"
#include "platform/node_locations.h"
#include "platform/program_lookup.h"
#include "util/text.h"

namespace md {
namespace {

// A system probe: the probe PATH as its PATH, no console window.
ChildRun run_system_probe(const std::string& program, const std::string& path_value) {
  auto spec = probe_spec(program, {"--version"});
  platform::set_child_path(spec, path_value);
  spec.no_console_window = true;
  return run_probe(std::move(spec));
}

// The programs are named without a folder, so the child PATH decides which node runs, and the
// status keeps that bare name as its path. A missing or failing npm leaves npm_version empty but
// does not reject the Node.js.
std::optional<NodeStatus> node_through_probe_path(const ProbePath& probe) {
  ChildRun node = run_system_probe(node_program_names().node, probe.value);
  auto version = version_from_output(node);
  if (!version) return std::nullopt;
  log_out("[NodeCheck] Found Node.js version: " + *version);
  NodeStatus status{version, std::nullopt, node_program_names().node, true, false};
  ChildRun npm = run_system_probe(node_program_names().npm, probe.value);
  if (npm.succeeded()) {
    status.npm_version = version_from_output(npm);
    log_out("[NodeCheck] Found npm version: " + *status.npm_version);
  } else if (npm.started) {
    // Logged just for an npm that ran and failed; one that could not be started leaves no line.
    log_out("[NodeCheck] npm check failed");
  }
  return status;
}

// Runs the node by its full path, for a node that the bare name did not reach. One that is found
// but does not answer ends this search with nothing.
std::optional<NodeStatus> node_in_install_folders(const ProbePath& probe) {
  auto locations = platform::node_install_locations();
  auto node_path = platform::find_program("node", locations);
  if (!node_path) return std::nullopt;
  log_out("[NodeCheck] Found node at: " + *node_path);
  auto version = version_from_output(run_system_probe(*node_path, probe.value));
  if (!version) return std::nullopt;
  log_out("[NodeCheck] Node.js version: " + *version);
  NodeStatus status{version, std::nullopt, node_path, true, false};
  if (auto npm_path = platform::find_program("npm", locations)) {
    // The probe PATH is still needed here, as npm is a script that has to find node itself.
    status.npm_version = version_from_output(run_system_probe(*npm_path, probe.value));
    if (status.npm_version) log_out("[NodeCheck] npm version: " + *status.npm_version);
  }
  return status;
}

// Whether `npx tsx --version` answers for the Node.js of the status.
bool tsx_available_for(const NodeStatus& status) {
  if (!status.installed) return false;
  if (status.bundled) {
    // For the private copy the path is a folder, so npx is joined to it directly.
    std::string npx = platform::join_form(*status.path, node_program_names().npx, platform::native_path_form());
    return run_probe(tsx_probe_spec(npx)).succeeded();
  }
  // A system Node.js: the npx beside the node program found, else npx through the probe PATH.
  ProbePath probe = probe_path();
  std::vector<std::string> folders;
  // The bare name from the PATH probe has no parent folder to search. With a full path such as
  // /opt/node/bin/node, /opt/node/bin is searched, which keeps npx and node from the same
  // installation.
  if (status.path && status.path != node_program_names().node) {
    folders.push_back(platform::path_text(platform::path_from_text(*status.path).parent_path()));
  }
  std::string npx = node_program_names().npx;
  // When no npx lies beside node, the bare name stays and the child PATH set below resolves it.
  if (!folders.empty()) npx = platform::find_program("npx", folders).value_or(npx);
  auto spec = tsx_probe_spec(npx);
  platform::set_child_path(spec, probe.value);
  return run_probe(std::move(spec)).succeeded();
}

}  // namespace

ordered_json to_json(const NodeStatus& status) {
  ordered_json out;
  out["installed"] = status.installed;
  out["bundled"] = status.bundled;
  out["version"] = text_or_null(status.version);
  out["npm_version"] = text_or_null(status.npm_version);
  out["path"] = text_or_null(status.path);
  return out;
}

NodeStatus probe_system_node() {
  ProbePath probe = probe_path();
  log_out("[NodeCheck] Windows Node.js paths found: " + debug_list(probe.install_locations));
  log_out("[NodeCheck] Enhanced PATH for Node.js check: " + probe.value);
  if (auto found = node_through_probe_path(probe)) return *found;
  if (auto found = node_in_install_folders(probe)) return *found;
  log_out("[NodeCheck] Node.js not found");
  return NodeStatus{};
}

// Goes through the subfolders of the private folder in the order they are listed. A subfolder
// without node, or whose node does not answer, is passed over, so one broken distribution does not
// hide a working one. A missing private folder gives nothing, not an error.
std::optional<NodeStatus> probe_private_node() {
  auto dir = platform::private_node_dir();
  if (!dir) return std::nullopt;
  const auto form = platform::native_path_form();
  std::string folder_text = platform::path_text(*dir);
  auto folders = platform::real_folders();
  if (!platform::is_directory(folder_text)) return std::nullopt;
  auto names = folders.subfolder_names(folder_text);
  if (!names) return std::nullopt;
  for (const std::string& name : *names) {
    std::string sub = platform::join_form(folder_text, name, form);
    std::string node = platform::join_form(sub, node_program_names().node, form);
    if (!folders.exists(node)) continue;
    auto version = version_from_output(run_probe(probe_spec(node, {"--version"})));
    if (!version) continue;
    // The path is the distribution's folder here, not the program, and bundled is set with it;
    // tsx_available_for depends on that pair.
    NodeStatus status{version, std::nullopt, sub, true, true};
    std::string npm = platform::join_form(sub, node_program_names().npm, form);
    if (folders.exists(npm)) status.npm_version = version_from_output(run_probe(probe_spec(npm, {"--version"})));
    return status;
  }
  return std::nullopt;
}

NodeStatus node_status() {
  NodeStatus system = probe_system_node();
  // A working system Node.js wins even when a private copy exists, and the private one is then not
  // probed.
  if (system.installed) return system;
  if (auto bundled = probe_private_node()) return *bundled;
  return NodeStatus{};
}

ordered_json nodejs_setup_status() {
  NodeStatus status = node_status();
  ordered_json out;
  out["nodejs_available"] = status.installed;
  // Nothing found gives "none", the private copy "cached" and a system Node.js "system".
  out["nodejs_source"] = !status.installed ? "none" : status.bundled ? "cached" : "system";
  out["nodejs_version"] = status.installed ? text_or_null(status.version) : ordered_json(nullptr);
  out["tsx_available"] = tsx_available_for(status);
  auto dir = platform::private_node_dir();
  // The folder is reported even when no copy has been installed in it; it is null when the folder
  // cannot be determined.
  out["cache_path"] = text_or_null(dir ? std::optional<std::string>(platform::path_text(*dir)) : std::nullopt);
  return out;
}

}  // namespace md
