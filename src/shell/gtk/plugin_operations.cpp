/*
 * Maps operation keys to functions and runs them for pages. A call passes the permission check and
 * the lookup on the caller's thread, then its operation runs on the shared runtime, which settles
 * the reply. The credential operations registered here follow the same path, each bound to the
 * application's name.
 */
#include "shell/gtk/plugin_operations.h"

#include "platform/credential_store.h"
#include "shell/runtime.h"

namespace md::shell::gtk {
namespace {

Result<std::string> text_arg(const json& args, const char* key) {
  if (!args.is_object() || !args.contains(key) || !args[key].is_string()) {
    return fail(std::string("Missing text argument '") + key + "'");
  }
  return args[key].get<std::string>();
}

}  // namespace

void PluginOperations::add(const std::string& key, PluginOperation operation) {
  operations_[key] = std::move(operation);
}

void PluginOperations::call(const PermissionCheck& permitted, PluginCall call, std::shared_ptr<Reply> reply) const {
  // An empty check refuses the call instead of letting it through. Permission comes before the
  // lookup, so a refused page can't learn which operations exist.
  if (auto allowed = permitted ? permitted(call) : Result<void>(fail("Shell operation not permitted: " + call.key));
      !allowed) {
    reply->reject(allowed.error());
    return;
  }
  auto it = operations_.find(call.key);
  if (it == operations_.end()) {
    reply->reject("Shell operation not available: " + call.key);
    return;
  }
  // Copied out of the map, so the spawned task depends neither on this object nor on a later add()
  // under the same key.
  PluginOperation operation = it->second;
  Runtime::shared().spawn([operation, call = std::move(call), reply] {
    Result<json> result = operation(call);
    if (result) {
      reply->resolve(to_json_text(*result));
    } else {
      reply->reject(result.error());
    }
  });
}

void add_credential_operations(PluginOperations& ops, const std::string& app) {
  ops.add("plugin:credentials|get_all", [app](const PluginCall&) -> Result<json> {
    auto all = platform::credentials_get_all(app);
    if (!all) return all.failure();
    return json(*all);
  });
  ops.add("plugin:credentials|set", [app](const PluginCall& c) -> Result<json> {
    auto key = text_arg(c.args, "key");
    if (!key) return key.failure();
    auto value = text_arg(c.args, "value");
    if (!value) return value.failure();
    if (auto stored = platform::credentials_set(app, *key, *value); !stored) return stored.failure();
    // Success without a value still answers the page, with JSON null.
    return json(nullptr);
  });
  ops.add("plugin:credentials|delete", [app](const PluginCall& c) -> Result<json> {
    auto key = text_arg(c.args, "key");
    if (!key) return key.failure();
    if (auto removed = platform::credentials_delete(app, *key); !removed) return removed.failure();
    return json(nullptr);
  });
  ops.add("plugin:credentials|clear", [app](const PluginCall&) -> Result<json> {
    if (auto cleared = platform::credentials_clear(app); !cleared) return cleared.failure();
    return json(nullptr);
  });
}

}  // namespace md::shell::gtk
