#pragma once
// Widget development servers: one per project, keyed by project path.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/process.h"
#include "util/json.h"

namespace md::widgets {

struct WidgetServerProcess {
  std::shared_ptr<platform::Child> child;
  std::uint16_t port = 0;
};

struct WidgetServerInfo {
  long pid = 0;
  std::uint16_t port = 0;
  std::string project_path;
};

using WidgetServerMap = std::map<std::string, WidgetServerProcess>;

}  // namespace md::widgets
