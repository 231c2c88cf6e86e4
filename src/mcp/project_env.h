#pragma once
// The project environment reader: the NAME=value lines of a project's `.env`.
#include <map>
#include <string>
#include <string_view>

#include "util/json.h"

namespace md::mcp {

using EnvMap = std::map<std::string, std::string>;

// The variables of the text of a `.env` file (valid UTF-8).
EnvMap parse_project_env(std::string_view text);
// The variables of <project_path>/.env; a missing or unreadable file, or one that is not valid
// UTF-8, gives no variables. Never fails, logs nothing.
EnvMap read_project_env(const std::string& project_path);

json load_project_env(const std::string& project_path);
// As load_project_env, after checking that an entry named `.env` exists.
json scrape_env_vars(const std::string& project_path);

}  // namespace md::mcp
