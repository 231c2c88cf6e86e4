#pragma once
// The application configuration, fixed at build time and read once at start-up.
#include <string>
#include <vector>

#include "util/json.h"

namespace md::shell {

struct WindowConfig {
  std::string label;
  std::string start_page;
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool centered = false;
  bool resizable = true;
  bool devtools = false;
  bool file_drop = true;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string description;
  std::vector<WindowConfig> windows;
  std::vector<std::string> deep_link_schemes;
  json services;  // the settings of each shell service, by service name
};

// Builds the configuration from the record embedded at build time. It cannot fail at run time:
// the record is checked by the tests.
AppConfig application_context();

// The embedded configuration record.
const char* embedded_config_text();

}  // namespace md::shell
