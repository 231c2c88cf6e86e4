/*
 * Turns the JSON record embedded in the program into one AppConfig value. Required values are read
 * with at and get, which throw when a key is absent or has another type, and nothing here catches
 * that, so the record must hold them all. Updater and deep-link settings are read out of the
 * service settings, which are also kept whole.
 */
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
  config.package_name = identity.at("package_name").get<std::string>();
  config.authors = identity.at("authors").get<std::vector<std::string>>();
  for (const json& w : record.at("windows")) {
    WindowConfig window;
    window.label = w.at("label").get<std::string>();
    window.start_page = w.at("start_page").get<std::string>();
    window.title = w.at("title").get<std::string>();
    window.width = w.at("width").get<int>();
    window.height = w.at("height").get<int>();
    window.min_width = w.at("min_width").get<int>();
    window.min_height = w.at("min_height").get<int>();
    // These four may be left out, and the fallbacks repeat WindowConfig's own defaults; a key that
    // is present with another type, null included, still throws.
    window.centered = w.value("centered", false);
    window.resizable = w.value("resizable", true);
    window.devtools = w.value("devtools", false);
    window.file_drop = w.value("file_drop", true);
    config.windows.push_back(window);
  }
  config.dev_url = record.at("build").at("dev_url").get<std::string>();
  config.frontend_dist = record.at("build").at("frontend_dist").get<std::string>();
  config.bundle_icons = record.at("bundle").at("icons").get<std::vector<std::string>>();
  // The key must be present; null is how the record says that no policy is set.
  config.has_content_security_policy = !record.at("security").at("content_security_policy").is_null();
  config.services = record.at("services");
  // Refers into config.services, so that member must stay unchanged while the updater settings are
  // read.
  const json& updater = config.services.at("updater");
  config.updater.endpoints = updater.at("endpoints").get<std::vector<std::string>>();
  config.updater.pubkey = updater.at("pubkey").get<std::string>();
  config.updater.windows_install_mode = updater.at("windows").at("installMode").get<std::string>();
  for (const json& scheme : config.services.at("deep-link").at("desktop").at("schemes")) {
    config.deep_link_schemes.push_back(scheme.get<std::string>());
  }
  return config;
}

}  // namespace md::shell
