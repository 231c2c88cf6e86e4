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

struct UpdaterConfig {
  std::vector<std::string> endpoints;  // the release manifest (a build setting)
  std::string pubkey;                  // base64 minisign public key (a build setting; empty: none)
  std::string windows_install_mode;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string description;
  std::string package_name;
  std::vector<std::string> authors;
  std::vector<WindowConfig> windows;
  std::string dev_url;        // development builds only
  std::string frontend_dist;  // the static export, relative to config/
  std::vector<std::string> bundle_icons;
  bool has_content_security_policy = false;  // none is configured: the shell adds no policy
  UpdaterConfig updater;
  std::vector<std::string> deep_link_schemes;
  json services;  // the settings of each shell service, by service name
};

// Builds the configuration from the record embedded at build time. It cannot fail at run time:
// the record is checked by the tests.
AppConfig application_context();

// The embedded configuration record.
const char* embedded_config_text();

}  // namespace md::shell
