/*
 * Turns a program name into full candidate paths and returns the first one a test accepts. A
 * single walk over the given folders and then the PATH pieces serves both the listing and the
 * search, which differ only in the callback they hand it. The path form is passed in as a value,
 * and only the outermost lookup ties the walk to this system's form, environment and file system.
 */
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

std::size_t path_length_limit(PathForm form) { return form == PathForm::windows ? 32767 : 4096; }

// The order decides which file wins within a folder: with both `tool.cmd` and `tool` present,
// `tool.cmd` is found. The list is used for both path forms.
const std::vector<std::string>& program_extensions() {
  static const std::vector<std::string> extensions = {".cmd", ".exe", ".bat", ""};
  return extensions;
}

namespace {

// Calls `visit` with each candidate in search order until it answers true; returns that one.
std::optional<std::string> each_candidate(std::string_view name, const std::vector<std::string>& folders,
                                          const std::optional<std::string>& path_value, PathForm form,
                                          const std::function<bool(const std::string&)>& visit) {
  // Goes through all extensions in one folder before the next folder is tried, so an earlier
  // folder wins whatever the extension.
  auto in_folder = [&](std::string_view folder) -> std::optional<std::string> {
    for (const std::string& extension : program_extensions()) {
      std::string candidate = join_form(folder, name, form) + extension;
      if (visit(candidate)) return candidate;
    }
    return std::nullopt;
  };
  for (const std::string& folder : folders) {
    if (auto found = in_folder(folder)) return found;
  }
  if (!path_value) return std::nullopt;
  std::string_view rest = *path_value;
  // With the POSIX form, "/usr/bin::/bin" gives "/usr/bin", an empty piece that is skipped, and
  // "/bin". The last piece has no separator after it: `end` is npos, substr takes all that is
  // left, and the loop returns after testing it. An empty PATH is one empty piece and yields
  // nothing.
  while (true) {
    std::size_t end = rest.find(path_list_separator(form));
    std::string_view piece = rest.substr(0, end);
    if (!piece.empty()) {
      if (auto found = in_folder(piece)) return found;
    }
    if (end == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(end + 1);
  }
}

}  // namespace

std::vector<std::string> program_candidates(std::string_view name, const std::vector<std::string>& folders,
                                            const std::optional<std::string>& path_value, PathForm form) {
  std::vector<std::string> out;
  // Answering false each time keeps the walk going to its end, so every candidate is collected and
  // the walk's own result is always nullopt.
  each_candidate(name, folders, path_value, form, [&](const std::string& candidate) {
    out.push_back(candidate);
    return false;
  });
  return out;
}

std::optional<std::string> find_program_with(std::string_view name, const std::vector<std::string>& folders,
                                             const std::optional<std::string>& path_value, PathForm form,
                                             const std::function<bool(const std::string&)>& exists) {
  // Only the name is measured here, not the joined path; a name of exactly the limit still goes on
  // to the walk.
  if (name.size() > path_length_limit(form)) return std::nullopt;
  return each_candidate(name, folders, path_value, form, exists);
}

std::optional<std::string> find_program(std::string_view name, const std::vector<std::string>& folders) {
  // A PATH that is not valid UTF-8 counts as unset, leaving only `folders` to search.
  return find_program_with(name, folders, env_text("PATH"), native_path_form(), path_exists);
}

bool path_exists(const std::string& path) {
  std::error_code ec;
  // With the error_code overload a failed query, such as a folder that may not be searched,
  // answers false instead of throwing.
  return std::filesystem::exists(path_from_text(path), ec);
}

bool is_directory(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path_from_text(path), ec);
}

}  // namespace md::platform
