/*
 * Builds a PATH-style list from folders; on POSIX /a and /b give /a:/b.
 */
#include "platform/environment.h"
#include "util/text.h"

namespace md::platform {

std::string join_path_list(const std::vector<std::string>& folders) {
  return join(folders, std::string(1, path_list_separator()));
}

}  // namespace md::platform
