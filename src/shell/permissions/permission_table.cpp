/*
 * Reads the permission table from strict JSON and keeps the embedded one for the whole process.
 * Parsing goes from windows to grants, then scopes, then scoped arguments, and stops at the first
 * fault with a message naming it. The order matters, because scoped arguments are checked against
 * the keys that the grants produced. No partly filled table is returned.
 */
#include "shell/permissions/permission_table.h"

#include <cstdio>
#include <cstdlib>

#include "util/json.h"

namespace md::shell::permissions {
namespace {

// A missing key, a value that is no list and an item that is no text all fail with the same
// message. An empty list is accepted.
Result<std::vector<std::string>> text_list(const json& record, const char* key) {
  const json* value = record.contains(key) ? &record.at(key) : nullptr;
  if (!value || !value->is_array()) return fail(std::string("\"") + key + "\" must be a list of texts");
  std::vector<std::string> texts;
  for (const json& item : *value) {
    if (!item.is_string()) return fail(std::string("\"") + key + "\" must be a list of texts");
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

}  // namespace

Result<PermissionTable> parse_permission_table(std::string_view json_text) {
  auto parsed = read_json_strict(json_text);
  if (!parsed) return fail("Invalid permission table: " + parsed.error());
  // A repeated key is refused because a single entry would otherwise have to win, silently
  // dropping the other's permissions.
  if (!parsed->repeated_keys.empty()) return fail("Repeated key in permission table: " + parsed->repeated_keys.front());
  const json& record = parsed->value;
  if (!record.is_object()) return fail("The permission table must be an object");

  PermissionTable table;
  auto windows = text_list(record, "windows");
  if (!windows) return windows.failure();
  table.windows = *windows;
  // Left out, the flag takes the stricter value.
  table.local_pages_only = record.value("local_pages_only", true);

  const json grants = record.value("grants", json::object());
  if (!grants.is_object()) return fail("\"grants\" must map services to operations");
  for (const auto& [service, operations] : grants.items()) {
    auto names = text_list(grants, service.c_str());
    if (!names) return fail("grants of " + service + ": " + names.error());
    for (const std::string& operation : *names) {
      // Service "fs" with operation "read_file" becomes "plugin:fs|read_file". insert reports
      // false for a key already present, which turns a duplicate into an error.
      if (!table.keys.insert("plugin:" + service + "|" + operation).second) {
        return fail("Granted twice: plugin:" + service + "|" + operation);
      }
    }
  }

  // Both lists are required even when empty: a missing "scopes" becomes an empty object, and
  // text_list then fails on "files".
  const json scopes = record.value("scopes", json::object());
  auto files = text_list(scopes, "files");
  auto urls = text_list(scopes, "urls");
  if (!files) return fail("scopes: " + files.error());
  if (!urls) return fail("scopes: " + urls.error());
  table.file_scope = *files;
  table.url_scope = *urls;

  const json scoped = record.value("scoped_arguments", json::object());
  if (!scoped.is_object()) return fail("\"scoped_arguments\" must map operations to arguments");
  for (const auto& [operation, arguments] : scoped.items()) {
    if (!arguments.is_object()) return fail("Scoped arguments of " + operation + " must be an object");
    // Operations are written here without the prefix, so "fs|read_file" is looked up as
    // "plugin:fs|read_file". A misspelt name fails here instead of leaving a scope that applies to
    // nothing.
    if (!table.keys.count("plugin:" + operation)) return fail("Scoped operation is not granted: " + operation);
    for (const auto& [argument, scope] : arguments.items()) {
      // An unknown scope name stops the load, so later checks meet only these three.
      if (!scope.is_string() || (scope != "files" && scope != "urls" && scope != "none")) {
        return fail("Unknown scope for " + operation + " " + argument);
      }
      table.scoped_arguments[operation][argument] = scope.get<std::string>();
    }
  }
  return table;
}

const PermissionTable& window_permissions() {
  // The static is initialised once, even when several threads call first, and later calls return
  // the same table. A broken table ends the process, since no call could be judged without it.
  static const PermissionTable table = [] {
    auto parsed = parse_permission_table(embedded_permissions_text());
    if (!parsed) {
      std::fprintf(stderr, "The embedded permission table is broken: %s\n", parsed.error().c_str());
      std::abort();
    }
    return std::move(parsed.value());
  }();
  return table;
}

}  // namespace md::shell::permissions
