#pragma once
// Answers too long for a script, held for the page, which fetches each once by its path.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace md::shell {

// The path of every held answer starts with this.
inline constexpr std::string_view kHeldAnswerPrefix = "/.answers/";

class HeldAnswers {
 public:
  // Holds `text` and returns its path: the prefix and a random token that names no other answer.
  std::string hold(std::string text);
  // The answer at `path`, which is no longer held; nothing for a path that holds none.
  std::optional<std::string> take(std::string_view path);
  // Lets every held answer go (their page is gone).
  void clear();
  std::size_t size() const { return held_.size(); }

 private:
  std::map<std::string, std::string, std::less<>> held_;  // by path
};

}  // namespace md::shell
