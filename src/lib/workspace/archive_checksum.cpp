/*
 * Computes SHA-256 digests and checks data against published ones. published_sha256 finds a file's
 * hash in a checksum list, and check_sha256 hashes the bytes and names both values when they
 * differ. Hashes are compared in lowercase hex, so the case of the expected one does not matter.
 */
#include "lib/workspace/archive_checksum.h"

#include <sodium.h>

#include "util/text.h"

namespace md {

std::string sha256_hex(std::string_view bytes) {
  // Being static, this runs once, on the first call, even when several threads arrive together.
  static const int sodium_ready = sodium_init();
  (void)sodium_ready;
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char b : digest) {
    // High half first: 0x3f gives "3", then "f".
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

bool is_sha256_hex(std::string_view text) {
  if (text.size() != 2 * crypto_hash_sha256_BYTES) return false;
  for (char c : text) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!ok) return false;
  }
  return true;
}

std::optional<std::string> published_sha256(std::string_view shasums, std::string_view file_name) {
  for (const std::string& raw : split(shasums, '\n')) {
    std::string_view line = trim(raw);
    std::size_t gap = line.find_first_of(" \t");
    if (gap == std::string_view::npos) continue;
    std::string_view hash = line.substr(0, gap);
    std::string_view name = trim(line.substr(gap));
    if (!name.empty() && name.front() == '*') name.remove_prefix(1);  // binary-mode marker
    // A matching name with a malformed hash is passed over, and the search goes on to later lines.
    if (name == file_name && is_sha256_hex(hash)) return ascii_lower(hash);
  }
  return std::nullopt;
}

Result<void> check_sha256(std::string_view bytes, std::string_view expected, std::string_view file_name) {
  std::string actual = sha256_hex(bytes);
  if (actual != ascii_lower(expected)) {
    return fail("SHA-256 of " + std::string(file_name) + " does not match: expected " + ascii_lower(expected) +
                ", got " + actual);
  }
  return {};
}

}  // namespace md
