/*
 * Stores one setting, the csp mode, as a small JSON file in the application's data folder. Setting
 * and getting both create the folder if needed, then write or read the whole file, with
 * write_studio_settings and read_studio_settings converting between record and text. Callers only
 * ever get "strict" or "permissive" back, or an error when the folder or the file's text cannot be
 * had.
 */
#include "lib/shell_commands/settings_file.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/folders.h"
#include "util/json.h"
#include "util/text.h"

namespace md {
namespace fs = std::filesystem;
namespace {

constexpr const char* kFileName = "studio-settings.json";

Result<fs::path> ensure_app_data_dir(const std::string& identifier) {
  auto folder = app_data_dir(identifier);
  if (!folder) return folder;
  std::error_code ec;
  // The returned bool is also false when the folder already exists, so only ec tells of a failure.
  fs::create_directories(*folder, ec);
  if (ec) return fail(ec.message());
  return folder;
}

}  // namespace

Result<fs::path> app_data_dir(const std::string& identifier) {
  auto roaming = platform::roaming_app_data_dir();
  if (!roaming) return fail("Could not find the application data folder");
  return *roaming / identifier;
}

std::optional<StudioSettings> read_studio_settings(const std::string& text) {
  auto parsed = read_json_strict(text);
  if (!parsed) return std::nullopt;
  const json& value = parsed->value;
  if (value.is_object()) {
    // An object that repeats "csp" is refused rather than one of its values being picked; other
    // repeated keys do no harm.
    if (has_repeated_key_in(*parsed, "") &&
        std::find(parsed->repeated_keys.begin(), parsed->repeated_keys.end(), "/csp") != parsed->repeated_keys.end()) {
      return std::nullopt;
    }
    auto csp = value.find("csp");
    if (csp == value.end() || !csp->is_string()) return std::nullopt;
    return StudioSettings{csp->get<std::string>()};
  }
  // A one-element array is accepted too: ["strict"] reads like {"csp":"strict"}.
  if (value.is_array() && value.size() == 1 && value[0].is_string()) {
    return StudioSettings{value[0].get<std::string>()};
  }
  return std::nullopt;
}

std::string write_studio_settings(const StudioSettings& settings) {
  ordered_json record;
  record["csp"] = settings.csp;
  return to_pretty_json_text(record);
}

Result<void> set_csp_mode(const std::string& identifier, const std::string& mode) {
  auto folder = ensure_app_data_dir(identifier);
  if (!folder) return folder.failure();
  // Only the exact word counts; "Strict" is stored as permissive.
  StudioSettings settings{mode == "strict" ? "strict" : "permissive"};
  std::ofstream out(*folder / kFileName, std::ios::binary | std::ios::trunc);
  if (!out) return fail(std::strerror(errno));
  out << write_studio_settings(settings);
  // Closing writes out what is still buffered, so the test below also catches a failure at that
  // point.
  out.close();
  if (!out) return fail(std::strerror(errno));
  return {};
}

Result<std::string> get_csp_mode(const std::string& identifier) {
  auto folder = ensure_app_data_dir(identifier);
  if (!folder) return folder.failure();
  fs::path file = *folder / kFileName;
  std::error_code ec;
  if (!fs::exists(file, ec)) return std::string("permissive");
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail(std::strerror(errno));
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return fail(std::strerror(errno));
  std::string text = content.str();
  if (!is_valid_utf8(text)) return fail("The settings file is not valid UTF-8");
  // Text that is not a settings record, or holds another mode, falls through to permissive.
  auto settings = read_studio_settings(text);
  if (settings && settings->csp == "strict") return std::string("strict");
  return std::string("permissive");
}

}  // namespace md
