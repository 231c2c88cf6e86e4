/*
 * Starts, stops and lists the npm development servers kept in one locked map. Entries are moved
 * out of the map under the lock and their processes are ended after it is released, so that slow
 * kills and waits do not hold up other callers. Starting first looks for a live server of the
 * project, then collects the ports in use, searches for a port, spawns the process and stores it.
 * Servers found to have exited on the way still go through `end_server`, because processes they
 * started may outlive them.
 */
#include "widgets/widget_server.h"

#include <cstdio>
#include <optional>
#include <set>
#include <utility>

#include "platform/folders.h"
#include "widgets/node_path.h"
#include "widgets/port_search.h"
#include "widgets/process_tree.h"
#include "util/log_lines.h"
#include "util/text.h"

namespace md::widgets {
namespace {

#ifdef _WIN32
// On Windows npm is installed as a batch wrapper, which has to be named with its extension.
constexpr const char* kNpm = "npm.cmd";
#else
constexpr const char* kNpm = "npm";
#endif

WidgetServerInfo info_of(const std::string& project_path, const WidgetServerProcess& server) {
  return {static_cast<std::uint32_t>(server.child->pid()), server.port, project_path};
}

// Ends a server with everything it started and waits for it; failures are ignored.
void end_server(WidgetServerProcess& server) {
  // The kill has to come first: a development server does not end by itself, so waiting before it
  // could block without end.
  kill_process_tree(*server.child);
  (void)server.child->wait();
}

// A server whose process has exited is taken out of the map, so that it is never reported as
// running; the caller ends whatever it started with end_server once the lock is released.
// Returns whether it was taken. Caller holds the lock.
bool take_if_exited(WidgetServerMap& map, WidgetServerMap::iterator entry, std::vector<WidgetServerProcess>& taken) {
  if (!entry->second.child->has_exited()) return false;
  log_out("[Widgets] Widget dev server for " + quoted_excerpt(entry->first) + " has exited");
  // Moving the value out first keeps the child handle alive after the erase. `entry` is invalid
  // once this returns true, so callers must not touch it again.
  taken.push_back(std::move(entry->second));
  map.erase(entry);
  return true;
}

void end_servers(std::vector<WidgetServerProcess>& servers) {
  for (auto& server : servers) end_server(server);
}

// A std::set iterates in ascending order, so ports 3002 and 3001 print as {3001, 3002}.
std::string debug_set(const std::set<std::uint16_t>& ports) {
  std::vector<std::string> texts;
  for (auto port : ports) texts.push_back(std::to_string(port));
  return "{" + join(texts, ", ") + "}";
}

platform::ProcessSpec dev_server_spec(const std::string& widgets_path, std::uint16_t port, std::string path) {
  platform::ProcessSpec spec;
  spec.program = kNpm;
  // The bare `--` makes npm hand `--port` and the number to the project's dev script instead of
  // reading them as its own options.
  spec.args = {"run", "dev", "--", "--port", std::to_string(port)};
  spec.cwd = platform::path_from_text(widgets_path);
  // The script that npm runs finds `node` through this PATH, so the order of its folders decides
  // which Node.js is used.
  spec.env["PATH"] = std::move(path);
  spec.env["NODE_ENV"] = "development";
  // The server's output is shown nowhere; discarding it means it can never block on a full pipe.
  spec.stdin_mode = spec.stdout_mode = spec.stderr_mode = platform::StdioMode::null;
  spec.no_console_window = true;
  // `kill_process_tree` relies on this outside Windows: ending the group is what reaches the
  // processes npm started, not only npm itself.
  spec.new_process_group = true;
  return spec;
}

}  // namespace

// The ordered JSON type keeps the keys in the order they are assigned here.
ordered_json to_json(const WidgetServerInfo& info) {
  ordered_json out;
  out["pid"] = info.pid;
  out["port"] = info.port;
  out["project_path"] = info.project_path;
  return out;
}

Result<WidgetServerInfo> start_widget_dev_server(WidgetServers& servers, const std::string& project_path,
                                                 const std::string& widgets_path, std::uint16_t preferred_port) {
  // Declared outside the lambda so that a dead server taken from the map outlives the lock and can
  // be ended after it.
  std::vector<WidgetServerProcess> exited;
  auto running = servers.with([&](WidgetServerMap& map) -> std::optional<WidgetServerInfo> {
    auto entry = map.find(project_path);
    // The end() test must stay first, since `take_if_exited` dereferences the entry. A missing
    // entry and an exited server both lead to a fresh start.
    if (entry == map.end() || take_if_exited(map, entry, exited)) return std::nullopt;
    return info_of(project_path, entry->second);
  });
  // Done before the port search: a process left behind by the exited server may still listen on
  // its port, and ending it lets the search choose that port again.
  end_servers(exited);
  // A live server is answered as it is; `widgets_path` and `preferred_port` play no part then.
  if (running) {
    log_out("[Widgets] Server already running for " + quoted_excerpt(project_path) + " on port " + std::to_string(running->port));
    return *running;
  }

  // The ports are copied out so that the search, which opens listeners, runs without the lock.
  auto used = servers.with([](WidgetServerMap& map) {
    std::set<std::uint16_t> ports;
    for (const auto& [path, server] : map) ports.insert(server.port);
    return ports;
  });
  log_out("[Widgets] Currently used ports: " + debug_set(used));
  auto port = find_widget_port(preferred_port, used);
  if (!port) return port.failure();

  log_out("[Widgets] Starting dev server for " + quoted_excerpt(project_path) + " on port " + std::to_string(*port));
  log_out("[Widgets] Widgets path: " + quoted_excerpt(widgets_path));
  NodeFolders folders = node_folders();
  std::string path = extended_path(folders);
  log_out("[Widgets] Windows Node.js paths found: " + debug_list(folders.install_locations));
  log_out("[Widgets] Enhanced PATH: " + path);

  auto child = platform::spawn(dev_server_spec(widgets_path, *port, path));
  if (!child) return fail("Failed to start widget dev server: " + child.error());
  WidgetServerProcess server{std::make_shared<platform::Child>(std::move(child.value())), *port};
  // Read before `server` is moved into the map, which leaves its child pointer null.
  WidgetServerInfo info = info_of(project_path, server);
  log_out("[Widgets] Started widget dev server (PID: " + std::to_string(info.pid) + ") on port " +
             std::to_string(*port));
  servers.with([&](WidgetServerMap& map) { map.insert_or_assign(project_path, std::move(server)); });
  return info;
}

void stop_widget_dev_server(WidgetServers& servers, const std::string& project_path) {
  // Lookup and removal happen under one lock, so of two simultaneous stops for a project only one
  // gets the server and the other finds nothing.
  std::optional<WidgetServerProcess> server = servers.with([&](WidgetServerMap& map) -> std::optional<WidgetServerProcess> {
    auto entry = map.find(project_path);
    if (entry == map.end()) return std::nullopt;
    WidgetServerProcess taken = std::move(entry->second);
    map.erase(entry);
    return taken;
  });
  if (!server) {
    log_out("[Widgets] No widget server running for " + quoted_excerpt(project_path));
    return;
  }
  log_out("[Widgets] Stopping widget dev server for " + quoted_excerpt(project_path) + " (port " + std::to_string(server->port) + ")");
  end_server(*server);
  log_out("[Widgets] Widget dev server stopped for " + quoted_excerpt(project_path));
}

void stop_all_widget_servers(WidgetServers& servers) {
  // The exchange leaves an empty map behind in one step, so the count and the loop below work on a
  // fixed set that no other caller can reach through the map.
  WidgetServerMap taken = servers.with([](WidgetServerMap& map) { return std::exchange(map, {}); });
  std::string count = std::to_string(taken.size());
  log_out("[Widgets] Stopping all widget dev servers (" + count + " running)");
  for (auto& [project_path, server] : taken) {
    log_out("[Widgets] Stopping server for " + quoted_excerpt(project_path) + " (port " + std::to_string(server.port) + ")");
    end_server(server);
  }
  log_out("[Widgets] All " + count + " widget dev servers stopped");
}

std::vector<WidgetServerInfo> list_widget_servers(WidgetServers& servers) {
  std::vector<WidgetServerProcess> exited;
  auto out = servers.with([&](WidgetServerMap& map) {
    std::vector<WidgetServerInfo> running;
    for (auto entry = map.begin(); entry != map.end();) {
      // Taken before the possible erase, which invalidates `entry` but no other iterator of a
      // std::map.
      auto next = std::next(entry);
      if (!take_if_exited(map, entry, exited)) running.push_back(info_of(entry->first, entry->second));
      entry = next;
    }
    return running;
  });
  end_servers(exited);
  return out;
}

}  // namespace md::widgets
