/*
 * Parks texts in a map under fresh random paths: hold hands out the path and take gives the text
 * up once, so a second take of that path finds nothing.
 */
#include "shell/held_answers.h"

#include "platform/random.h"

namespace md::shell {

std::string HeldAnswers::hold(std::string text) {
  std::string path;
  do {
    path = std::string(kHeldAnswerPrefix) + platform::uuid_v4();
  } while (held_.count(path) != 0);
  held_.emplace(path, std::move(text));
  return path;
}

std::optional<std::string> HeldAnswers::take(std::string_view path) {
  auto it = held_.find(path);
  if (it == held_.end()) return std::nullopt;
  std::string text = std::move(it->second);
  held_.erase(it);
  return text;
}

void HeldAnswers::clear() { held_.clear(); }

}  // namespace md::shell
