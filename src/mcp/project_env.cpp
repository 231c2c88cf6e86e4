/*
 * Reads a project's `.env` file into a sorted map of names and values, and offers the same map as
 * a JSON object. The text is checked as a whole before parsing, while lines that do not fit are
 * skipped one by one, so one bad line does not cost the others.
 */
#include "mcp/project_env.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/folders.h"
#include "util/text.h"
#include "util/unicode_space.h"

namespace md::mcp {
namespace {

std::filesystem::path env_file(const std::string& project_path) {
  return platform::path_from_text(project_path) / ".env";
}

// Removes the whole run of quotes at each end and does not ask that they pair up: both ""a" and a"
// give a.
std::string_view strip_all(std::string_view text, char quote) {
  while (!text.empty() && text.front() == quote) text.remove_prefix(1);
  while (!text.empty() && text.back() == quote) text.remove_suffix(1);
  return text;
}

json to_json(const EnvMap& vars) {
  json out = json::object();
  for (const auto& [name, value] : vars) out[name] = value;
  return out;
}

}  // namespace

EnvMap parse_project_env(std::string_view text) {
  EnvMap vars;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    start = end == std::string_view::npos ? text.size() : end + 1;

    line = trim_unicode_space(line);
    if (line.empty() || line.front() == '#') continue;
    // Only the first equals sign splits the line, so A=b=c gives A the value b=c.
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view name = trim_unicode_space(line.substr(0, eq));
    std::string_view value = trim_unicode_space(line.substr(eq + 1));
    // A space inside the name rules the line out, so "export A=1" is skipped.
    if (name.empty() || contains(name, " ")) continue;
    // A comment needs a space before its #, so a value such as a#b stays whole.
    std::size_t comment = value.find(" #");
    if (comment != std::string_view::npos) value = trim_unicode_space(value.substr(0, comment));
    value = strip_all(strip_all(value, '"'), '\'');
    // When a name is repeated, its last line wins.
    vars[std::string(name)] = std::string(value);
  }
  return vars;
}

EnvMap read_project_env(const std::string& project_path) {
  std::error_code ec;
  std::filesystem::path file = env_file(project_path);
  // The overload with an error code reports a failure as false, where the other one would throw.
  if (!std::filesystem::is_regular_file(file, ec)) return {};
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return {};
  std::string text = content.str();
  if (!is_valid_utf8(text)) return {};
  return parse_project_env(text);
}

json load_project_env(const std::string& project_path) { return to_json(read_project_env(project_path)); }

json scrape_env_vars(const std::string& project_path) {
  std::error_code ec;
  if (!std::filesystem::exists(env_file(project_path), ec)) return json::object();
  return load_project_env(project_path);
}

}  // namespace md::mcp
