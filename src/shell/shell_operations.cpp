/*
 * Registers handlers under the keys a page calls. A handler takes its text arguments with
 * plugin_text_arg, passes them to the platform or permission functions and returns the first
 * failure it meets; success with nothing to report is a JSON null. The handlers outlive the
 * functions that register them and run on worker threads, so they hold what they need by value.
 */
#include "shell/shell_operations.h"

#include <fstream>
#include <sstream>

#include "platform/credential_store.h"
#include "platform/desktop_open.h"
#include "shell/permissions/permission_table.h"
#include "shell/permissions/scopes.h"
#include "util/text.h"

namespace md::shell {

void add_opener_operations(PluginOperations& ops) {
  // Makes the same handler for two argument names, since one operation carries its URL in "url"
  // and the other in "path". The captured pointer stays valid because both names are string
  // literals.
  auto open = [](const char* argument) {
    return [argument](const PluginCall& c) -> Result<json> {
      auto url = plugin_text_arg(c.args, argument);
      if (!url) return url.failure();
      if (auto opened = platform::open_url_with_system_handler(*url); !opened) return opened.failure();
      return json(nullptr);
    };
  };
  ops.add("plugin:opener|open_url", open("url"));
  ops.add("plugin:shell|open", open("path"));
}

void add_file_operations(PluginOperations& ops) {
  // Shared by both read operations: gives the file's raw bytes and leaves their JSON form to the
  // caller. The open and read errors name the path as the page wrote it, not the resolved one.
  auto read = [](const PluginCall& c) -> Result<std::string> {
    auto path = plugin_text_arg(c.args, "path");
    if (!path) return path.failure();
    // The file is read at the path the scope check resolved, so a link swapped meanwhile
    // cannot point the read elsewhere.
    auto resolved = permissions::resolve_file_in_scope(permissions::window_permissions().file_scope, *path);
    if (!resolved) return resolved.failure();
    std::ifstream in(*resolved, std::ios::binary);
    if (!in) return fail("Failed to read " + *path);
    std::ostringstream content;
    // An empty file inserts nothing, which sets the fail bit on content, not on the file stream;
    // the result is then an empty string, not an error.
    content << in.rdbuf();
    if (in.bad()) return fail("Failed to read " + *path);
    return content.str();
  };
  ops.add("plugin:fs|read_file", [read](const PluginCall& c) -> Result<json> {
    auto bytes = read(c);
    if (!bytes) return bytes.failure();
    json out = json::array();
    // The unsigned type keeps each number within 0 to 255: byte 0xE9 becomes 233, where a signed
    // char would give -23.
    for (unsigned char b : *bytes) out.push_back(b);
    return out;
  });
  ops.add("plugin:fs|read_text_file", [read](const PluginCall& c) -> Result<json> {
    auto bytes = read(c);
    if (!bytes) return bytes.failure();
    // A JSON string has to be valid UTF-8, which a file's bytes need not be. A page that needs the
    // exact bytes uses read_file.
    return json(utf8_lossy(*bytes));
  });
}

void add_credential_operations(PluginOperations& ops, const std::string& app) {
  ops.add("plugin:credentials|get_all", [app](const PluginCall&) -> Result<json> {
    auto all = platform::credentials_get_all(app);
    if (!all) return all.failure();
    return json(*all);
  });
  ops.add("plugin:credentials|set", [app](const PluginCall& c) -> Result<json> {
    auto key = plugin_text_arg(c.args, "key");
    if (!key) return key.failure();
    // Both arguments are checked before the store is touched, so a call without a value changes
    // nothing.
    auto value = plugin_text_arg(c.args, "value");
    if (!value) return value.failure();
    if (auto stored = platform::credentials_set(app, *key, *value); !stored) return stored.failure();
    return json(nullptr);
  });
  ops.add("plugin:credentials|delete", [app](const PluginCall& c) -> Result<json> {
    auto key = plugin_text_arg(c.args, "key");
    if (!key) return key.failure();
    if (auto removed = platform::credentials_delete(app, *key); !removed) return removed.failure();
    return json(nullptr);
  });
  ops.add("plugin:credentials|clear", [app](const PluginCall&) -> Result<json> {
    if (auto cleared = platform::credentials_clear(app); !cleared) return cleared.failure();
    return json(nullptr);
  });
}

}  // namespace md::shell
