#include "mcp/credential_masking.h"

#include <array>

#include "util/text.h"

namespace md::mcp {
namespace {

// The key in lower case without "_" and "-": apiKey, api_key and API-KEY read alike.
std::string normalized(const std::string& key) {
  std::string out;
  for (char c : ascii_lower(key)) {
    if (c != '_' && c != '-') out += c;
  }
  return out;
}

// Masks every value under a credential key of `object` and below; returns whether it did.
bool mask_credentials(json& object) {
  bool masked = false;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (is_credential_key(it.key())) {
      *it = kMaskedValue;
      masked = true;
    } else if (it->is_object()) {
      masked |= mask_credentials(*it);
    }
  }
  return masked;
}

// Finds `_meta` objects anywhere below `value` and masks their credentials.
bool mask_meta(json& value) {
  bool masked = false;
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (it.key() == "_meta" && it->is_object()) {
        masked |= mask_credentials(*it);
      } else {
        masked |= mask_meta(*it);
      }
    }
  } else if (value.is_array()) {
    for (json& item : value) masked |= mask_meta(item);
  }
  return masked;
}

}  // namespace

bool is_credential_key(const std::string& key) {
  const std::string k = normalized(key);
  if (k == "progresstoken") return false;
  static constexpr std::array<const char*, 8> kParts = {"token",  "apikey",        "secret",     "password",
                                                         "passwd", "authorization", "credential", "cookie"};
  for (const char* part : kParts) {
    if (contains(k, part)) return true;
  }
  return k == "jwt" || k == "bearer" || ends_with(k, "key");
}

std::optional<json> masked_for_log(const json& params) {
  json copy = params;
  if (!mask_meta(copy)) return std::nullopt;
  return copy;
}

}  // namespace md::mcp
