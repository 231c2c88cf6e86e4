#pragma once
// Environment variables and PATH lists.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace md::platform {

std::optional<std::string> get_env(std::string_view name);
// A set, non-empty variable.
std::optional<std::string> get_env_nonempty(std::string_view name);
void set_env(std::string_view name, std::string_view value);
void unset_env(std::string_view name);
std::map<std::string, std::string> current_environment();

// ';' on Windows, ':' elsewhere.
char path_list_separator();
// The pieces of a PATH value, empty pieces skipped; on Windows a ';' between double quotes does not
// split and the quotes are removed.
std::vector<std::string> split_path_list(std::string_view value);
std::string join_path_list(const std::vector<std::string>& folders);

// Searches a bare program name in the folders of `path_value` (empty pieces skipped) and
// returns the first executable file found.
std::optional<std::filesystem::path> search_path(std::string_view name, std::string_view path_value);

}  // namespace md::platform
