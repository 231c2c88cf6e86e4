#pragma once
// Finding a program by name in given folders and then in PATH, trying the Windows extensions.
// The candidate rules are pure functions over a path form, so the Windows form is tested on
// Linux; find_program runs them over this system's form and file system.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace md::platform {

// An environment variable as text: nullopt when unset or not valid UTF-8.
std::optional<std::string> env_text(std::string_view name);

// How paths and PATH lists are written: Windows (backslash, ";") or POSIX ("/", ":").
enum class PathForm { windows, posix };
PathForm native_path_form();
char folder_separator(PathForm form);
char path_list_separator(PathForm form);
// folder, separator, name: the separator is always inserted, even after one.
std::string join_form(std::string_view folder, std::string_view name, PathForm form);

// The longest path the platform can open, in bytes (4096 for POSIX; 32767 on Windows).
std::size_t path_length_limit(PathForm form);

// ".cmd", ".exe", ".bat", then none.
const std::vector<std::string>& program_extensions();

// Every candidate in search order: the given folders, then the non-empty pieces of
// `path_value` (none when PATH is unset); within each folder the extensions in order.
std::vector<std::string> program_candidates(std::string_view name, const std::vector<std::string>& folders,
                                            const std::optional<std::string>& path_value, PathForm form);

// The first candidate for which `exists` holds, made and tested one at a time. A name longer
// than the path limit finds nothing and tests nothing.
std::optional<std::string> find_program_with(std::string_view name, const std::vector<std::string>& folders,
                                             const std::optional<std::string>& path_value, PathForm form,
                                             const std::function<bool(const std::string&)>& exists);

// The first existing candidate (files and folders both count, links followed), searched in
// `folders` and then in this process's PATH.
std::optional<std::string> find_program(std::string_view name, const std::vector<std::string>& folders);

// Whether a path exists (links followed); a folder test that also requires a directory.
bool path_exists(const std::string& path);
bool is_directory(const std::string& path);

}  // namespace md::platform
