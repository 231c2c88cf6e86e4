#include "platform/environment.h"
#include "util/text.h"

namespace md::platform {

std::vector<std::string> split_path_list(std::string_view value) {
  std::vector<std::string> out;
  for (std::string& piece : split(value, path_list_separator())) {
    if (!piece.empty()) out.push_back(std::move(piece));
  }
  return out;
}

std::string join_path_list(const std::vector<std::string>& folders) {
  return join(folders, std::string(1, path_list_separator()));
}

}  // namespace md::platform
