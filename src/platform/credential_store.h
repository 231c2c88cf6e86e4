#pragma once
// The platform's protected credential store: the Secret Service here, the Credential Manager on
// Windows. Secrets are kept per application identifier under their key names. Where no store can
// be reached every call fails: secrets are never written to a plain file.
#include <map>
#include <string>

#include "util/result.h"

namespace md::platform {

Result<std::map<std::string, std::string>> credentials_get_all(const std::string& app_identifier);
Result<void> credentials_set(const std::string& app_identifier, const std::string& key, const std::string& value);
Result<void> credentials_delete(const std::string& app_identifier, const std::string& key);
Result<void> credentials_clear(const std::string& app_identifier);

}  // namespace md::platform
