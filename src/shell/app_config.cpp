#include "shell/app_config.h"

#include <cstdlib>

namespace md::shell {

AppConfig application_context() {
  json record = json::parse(embedded_config_text());
  AppConfig config;
  const json& identity = record.at("identity");
  config.product_name = identity.at("product_name").get<std::string>();
  config.version = identity.at("version").get<std::string>();
  config.identifier = identity.at("identifier").get<std::string>();
  config.description = identity.at("description").get<std::string>();
  for (const json& w : record.at("windows")) {
    WindowConfig window;
    window.label = w.at("label").get<std::string>();
    window.start_page = w.at("start_page").get<std::string>();
    window.title = w.at("title").get<std::string>();
    window.width = w.at("width").get<int>();
    window.height = w.at("height").get<int>();
    window.min_width = w.at("min_width").get<int>();
    window.min_height = w.at("min_height").get<int>();
    window.centered = w.value("centered", false);
    window.resizable = w.value("resizable", true);
    window.devtools = w.value("devtools", false);
    window.file_drop = w.value("file_drop", true);
    config.windows.push_back(window);
  }
  config.services = record.at("services");
  for (const json& scheme : config.services.at("deep-link").at("desktop").at("schemes")) {
    config.deep_link_schemes.push_back(scheme.get<std::string>());
  }
  return config;
}

}  // namespace md::shell
