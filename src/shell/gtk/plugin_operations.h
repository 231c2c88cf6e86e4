#pragma once
// The shell's own operations that a page reaches as `plugin:<service>|<operation>`, behind the
// window's permissions.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "shell/app_handle.h"
#include "shell/command_call.h"
#include "util/json.h"
#include "util/result.h"

namespace md::shell::gtk {

struct PluginCall {
  std::string window_label;
  std::string page_url;
  std::string key;  // "plugin:<service>|<operation>"
  json args;
  AppHandle app;  // for operations that send events
};

// Answers the call: a JSON result or an error text.
using PluginOperation = std::function<Result<json>(const PluginCall&)>;
// Refuses calls that the window's permissions do not grant.
using PermissionCheck = std::function<Result<void>(const PluginCall&)>;

class PluginOperations {
 public:
  void add(const std::string& key, PluginOperation operation);
  bool has(const std::string& key) const { return operations_.count(key) > 0; }
  // Runs a permitted call's operation off the GTK thread and answers the reply.
  void call(PluginCall call, std::shared_ptr<Reply> reply) const;

 private:
  std::map<std::string, PluginOperation> operations_;
};

// Opening URLs with the system's handler: opener|open_url and shell|open.
void add_opener_operations(PluginOperations& operations);
// Reading files the file scope allows: fs|read_file (bytes) and fs|read_text_file (text).
void add_file_operations(PluginOperations& operations);

// The protected credential store for the page's secrets: get_all, set, delete, clear.
void add_credential_operations(PluginOperations& operations, const std::string& app_identifier);

}  // namespace md::shell::gtk
