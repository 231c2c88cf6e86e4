#include "platform/program_lookup.h"

#include <filesystem>

#include "platform/environment.h"
#include "platform/folders.h"
#include "util/text.h"

namespace md::platform {

std::optional<std::string> env_text(std::string_view name) {
  auto value = get_env(name);
  if (!value || !is_valid_utf8(*value)) return std::nullopt;
  return value;
}

PathForm native_path_form() {
#ifdef _WIN32
  return PathForm::windows;
#else
  return PathForm::posix;
#endif
}

char folder_separator(PathForm form) { return form == PathForm::windows ? '\\' : '/'; }
char path_list_separator(PathForm form) { return form == PathForm::windows ? ';' : ':'; }

std::string join_form(std::string_view folder, std::string_view name, PathForm form) {
  std::string out(folder);
  out += folder_separator(form);
  out += name;
  return out;
}

const std::vector<std::string>& program_extensions() {
  static const std::vector<std::string> extensions = {".cmd", ".exe", ".bat", ""};
  return extensions;
}

std::vector<std::string> program_candidates(std::string_view name, const std::vector<std::string>& folders,
                                            const std::optional<std::string>& path_value, PathForm form) {
  std::vector<std::string> searched = folders;
  if (path_value) {
    for (std::string& piece : split(*path_value, path_list_separator(form))) {
      if (!piece.empty()) searched.push_back(std::move(piece));
    }
  }
  std::vector<std::string> out;
  out.reserve(searched.size() * program_extensions().size());
  for (const std::string& folder : searched) {
    for (const std::string& extension : program_extensions()) {
      out.push_back(join_form(folder, std::string(name) + extension, form));
    }
  }
  return out;
}

std::optional<std::string> find_program_with(std::string_view name, const std::vector<std::string>& folders,
                                             const std::optional<std::string>& path_value, PathForm form,
                                             const std::function<bool(const std::string&)>& exists) {
  for (const std::string& candidate : program_candidates(name, folders, path_value, form)) {
    if (exists(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<std::string> find_program(std::string_view name, const std::vector<std::string>& folders) {
  return find_program_with(name, folders, env_text("PATH"), native_path_form(), path_exists);
}

bool path_exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path_from_text(path), ec);
}

bool is_directory(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path_from_text(path), ec);
}

}  // namespace md::platform
