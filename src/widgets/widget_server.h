#pragma once
// Widget development servers: at most one per project, keyed by the project path text exactly as
// the page sends it.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/process.h"
#include "shell/locked.h"
#include "util/json.h"
#include "util/result.h"

namespace md::widgets {

struct WidgetServerProcess {
  std::shared_ptr<platform::Child> child;
  std::uint16_t port = 0;  // the port the server was told to use
};

struct WidgetServerInfo {
  std::uint32_t pid = 0;
  std::uint16_t port = 0;
  std::string project_path;
};

ordered_json to_json(const WidgetServerInfo& info);

using WidgetServerMap = std::map<std::string, WidgetServerProcess>;
using WidgetServers = shell::Locked<WidgetServerMap>;

// Starts `npm run dev -- --port <port>` in the widgets folder on a free port from the preferred
// one, or answers the project's running server. A server that has exited is dropped first.
Result<WidgetServerInfo> start_widget_dev_server(WidgetServers& servers, const std::string& project_path,
                                                 const std::string& widgets_path, std::uint16_t preferred_port);
// Stops the project's server with everything it started; a project without one is only printed.
void stop_widget_dev_server(WidgetServers& servers, const std::string& project_path);
// Stops every server and empties the map; cannot fail.
void stop_all_widget_servers(WidgetServers& servers);
// The servers that still run; entries of servers that have exited are dropped.
std::vector<WidgetServerInfo> list_widget_servers(WidgetServers& servers);

}  // namespace md::widgets
