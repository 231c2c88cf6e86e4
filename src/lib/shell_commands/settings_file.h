#pragma once
// The content-security-policy mode, kept in studio-settings.json in the application data folder.
#include <filesystem>
#include <optional>
#include <string>

#include "util/result.h"

namespace md {

struct StudioSettings {
  std::string csp;
};

// The roaming application-data folder joined with the application identifier.
Result<std::filesystem::path> app_data_dir(const std::string& identifier);

// Reads the file's text as a settings record; nullopt when it is not one.
std::optional<StudioSettings> read_studio_settings(const std::string& text);
std::string write_studio_settings(const StudioSettings& settings);

Result<void> set_csp_mode(const std::string& identifier, const std::string& mode);
Result<std::string> get_csp_mode(const std::string& identifier);

}  // namespace md
