#pragma once
// The permissions of the application's pages, fixed at build time (config/permissions.json).
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace md::shell::permissions {

struct PermissionTable {
  std::set<std::string> keys;                  // "plugin:<service>|<operation>"
  std::vector<std::string> windows;            // window labels the grant holds for
  bool local_pages_only = true;                // only the application's own pages
  std::vector<std::string> file_scope;         // "$TEMP/*"
  std::vector<std::string> url_scope;          // "https://*"
  // Per operation ("fs|read_file"): argument name -> the scope its value must match
  // ("files", "urls", or "none" for an argument no value of which is allowed).
  std::map<std::string, std::map<std::string, std::string>> scoped_arguments;
};

Result<PermissionTable> parse_permission_table(std::string_view json_text);

// The embedded table, read once. It cannot fail at run time: the tests check it.
const PermissionTable& window_permissions();

// The embedded record.
const char* embedded_permissions_text();

}  // namespace md::shell::permissions
