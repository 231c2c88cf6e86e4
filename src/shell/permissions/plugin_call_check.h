#pragma once
// Whether a call of a shell service from the page ("plugin:<service>|<operation>") is allowed.
#include <string_view>

#include "shell/permissions/permission_table.h"
#include "util/json.h"
#include "util/result.h"

namespace md::shell::permissions {

inline constexpr std::string_view kAppOrigin = "marrowdesk-app://localhost";

// True for a URL of the application's own origin (its embedded pages).
bool is_application_page(std::string_view page_url);

// Allowed when the key is granted, the window is one the grant names, the page is one of the
// application's own, and every scoped argument matches its scope. A refusal says why.
Result<void> check_plugin_call(const PermissionTable& table, std::string_view window_label,
                               std::string_view page_url, std::string_view key, const json& args);

// The same against the embedded table.
Result<void> check_plugin_call(std::string_view window_label, std::string_view page_url, std::string_view key,
                               const json& args);

}  // namespace md::shell::permissions
