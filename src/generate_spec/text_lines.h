#pragma once
// Builds a generated file line by line, each line ended by a line feed.
#include <string>
#include <string_view>
#include <utility>

namespace md::generate_spec {

class TextLines {
 public:
  void add(std::string_view line) {
    text_ += line;
    text_ += '\n';
  }
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

}  // namespace md::generate_spec
