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

namespace md::shell {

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
  // Runs a permitted call's operation on the worker pool and answers the reply.
  void call(PluginCall call, std::shared_ptr<Reply> reply) const;

 private:
  std::map<std::string, PluginOperation> operations_;
};

// The text argument `key` of a call, or the shell's "Missing text argument" error.
Result<std::string> plugin_text_arg(const json& args, const char* key);

}  // namespace md::shell
