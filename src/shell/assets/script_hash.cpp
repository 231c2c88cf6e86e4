/*
 * Turns a script's bytes into the quoted hash that a content security policy accepts, using
 * libsodium.
 */
#include "shell/assets/script_hash.h"

#include <sodium.h>

#include <array>
#include <cstdlib>

namespace md::shell::assets {

std::string script_hash_source(std::string_view bytes) {
  // A repeated call returns 1, so a negative result alone means failure.
  if (sodium_init() < 0) std::abort();
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  std::array<char, sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)> text{};
  sodium_bin2base64(text.data(), text.size(), digest.data(), digest.size(), sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(text.data()) + "'";
}

}  // namespace md::shell::assets
