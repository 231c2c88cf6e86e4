/*
 * Decides whether a page may make a shell service call. The key's form, the grant, the window and
 * the page are checked in turn, and the scoped arguments come last, as file scopes have to consult
 * the file system. The first check that fails supplies the refusal. The shorter overload runs the
 * same checks against the embedded table.
 */
#include "shell/permissions/plugin_call_check.h"

#include <algorithm>
#include <string>

#include "shell/permissions/scopes.h"
#include "util/text.h"

namespace md::shell::permissions {
namespace {

// Only the verdict of the file resolution is used; the resolved path is dropped. The scope "none"
// matches neither branch and so reaches the refusal at the end, whatever the text.
Result<void> check_value(const PermissionTable& table, const std::string& scope, const json& value,
                         const std::string& argument) {
  if (!value.is_string()) return fail("Argument " + argument + " must be a text");
  const std::string& text = value.get_ref<const std::string&>();
  if (scope == "files") {
    auto resolved = resolve_file_in_scope(table.file_scope, text);
    if (!resolved) return resolved.failure();
    return {};
  }
  if (scope == "urls" && url_in_scope(table.url_scope, text)) return {};
  return fail("Not allowed by the scope: " + quoted_excerpt(text));
}

Result<void> check_arguments(const PermissionTable& table, const std::string& operation, const json& args) {
  auto scoped = table.scoped_arguments.find(operation);
  // An operation without an entry has no scoped arguments, so its grant alone is enough.
  if (scoped == table.scoped_arguments.end()) return {};
  for (const auto& [argument, scope] : scoped->second) {
    // A scoped argument must be present and not null, otherwise a call could avoid its scope by
    // leaving it out.
    if (!args.is_object() || !args.contains(argument) || args.at(argument).is_null()) {
      return fail("Missing argument " + argument + " for plugin:" + operation);
    }
    const json& value = args.at(argument);
    // Each item of a list must pass by itself, and one bad item refuses the call. A list inside
    // the list fails, because check_value accepts only texts.
    if (value.is_array()) {
      for (const json& item : value) {
        if (auto checked = check_value(table, scope, item, argument); !checked) return checked;
      }
    } else if (auto checked = check_value(table, scope, value, argument); !checked) {
      return checked;
    }
  }
  return {};
}

}  // namespace

bool is_application_page(std::string_view page_url) {
  if (!starts_with(page_url, kAppOrigin)) return false;
  std::string_view rest = page_url.substr(kAppOrigin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

Result<void> check_plugin_call(const PermissionTable& table, std::string_view window_label, std::string_view page_url,
                               std::string_view key, const json& args) {
  const std::string name(key);
  if (!starts_with(key, "plugin:") || key.find('|') == std::string_view::npos) {
    return fail("Not a shell service operation: " + quoted_excerpt(name));
  }
  // The whole key is looked up, with no wildcards.
  if (!table.keys.count(name)) return fail(quoted_excerpt(name) + " not allowed: the permission is not granted");
  if (std::find(table.windows.begin(), table.windows.end(), window_label) == table.windows.end()) {
    return fail(name + " not allowed on window " + std::string(window_label));
  }
  if (table.local_pages_only && !is_application_page(page_url)) {
    return fail(name + " not allowed: the page is not one of the application's own");
  }
  // scoped_arguments is keyed without the prefix: "plugin:fs|read_file" is looked up as
  // "fs|read_file".
  return check_arguments(table, name.substr(std::string_view("plugin:").size()), args);
}

Result<void> check_plugin_call(std::string_view window_label, std::string_view page_url, std::string_view key,
                               const json& args) {
  return check_plugin_call(window_permissions(), window_label, page_url, key, args);
}

}  // namespace md::shell::permissions
