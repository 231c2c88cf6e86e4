#pragma once
// Reading a command's named arguments by key and type; a failure names the key and the reason.
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "util/json.h"

namespace md {

struct ArgumentError {
  std::string key;
  std::string reason;
};

class CommandArgs {
 public:
  CommandArgs(const json& args, bool raw_payload) : args_(args), raw_payload_(raw_payload) {}

  // Each getter throws ArgumentError when the value cannot be taken.
  std::string text(const char* key) const;
  std::optional<std::string> optional_text(const char* key) const;
  std::vector<std::string> texts(const char* key) const;
  std::optional<std::map<std::string, std::string>> optional_text_map(const char* key) const;
  std::optional<json> optional_json(const char* key) const;
  std::uint16_t port(const char* key) const;
  std::optional<std::uint64_t> optional_index(const char* key) const;
  json object(const char* key) const;  // a JSON object that must be present

 private:
  // The value under `key`, or null when the key is absent or the payload is not an object.
  const json* find(const char* key) const;
  const json& required(const char* key) const;

  const json& args_;
  bool raw_payload_;
};

}  // namespace md
