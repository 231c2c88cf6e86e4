/*
 * Looks up a page's call by its key and runs the matching operation on the shared worker pool, so
 * call() returns before the answer exists. An unknown key is rejected at once on the caller's own
 * thread.
 */
#include "shell/plugin_operations.h"

#include "shell/runtime.h"

namespace md::shell {

Result<std::string> plugin_text_arg(const json& args, const char* key) {
  if (!args.is_object() || !args.contains(key) || !args[key].is_string()) {
    return fail(std::string("Missing text argument '") + key + "'");
  }
  return args[key].get<std::string>();
}

void PluginOperations::add(const std::string& key, PluginOperation operation) {
  operations_[key] = std::move(operation);
}

void PluginOperations::call(PluginCall call, std::shared_ptr<Reply> reply) const {
  auto it = operations_.find(call.key);
  if (it == operations_.end()) {
    reply->reject("Shell operation not available: " + call.key);
    return;
  }
  // The task gets its own copy of the operation, so the worker never reads the map, which has no
  // lock.
  PluginOperation operation = it->second;
  Runtime::shared().spawn([operation, call = std::move(call), reply] {
    answer_exceptions(*reply, [&] {
      Result<json> result = operation(call);
      if (result) {
        reply->resolve(to_json_text(*result));
      } else {
        reply->reject(result.error());
      }
    });
  });
}

}  // namespace md::shell
