#pragma once
// Signatures in minisign's format: Ed25519 over the BLAKE2b-512 digest of the file ("ED"), and a
// global signature that binds the trusted comment to it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/result.h"

namespace md::shell::updater {

using KeyId = std::array<std::uint8_t, 8>;
using Digest = std::array<std::uint8_t, 64>;

struct MinisignPublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// Both read the base64 text of the whole file (comment line included), as the settings and the
// manifest carry them.
Result<MinisignPublicKey> read_public_key(std::string_view base64_file);
Result<MinisignSignature> read_signature(std::string_view base64_file);

// The file's digest, fed piece by piece while it downloads.
class FileDigest {
 public:
  FileDigest();
  void update(std::string_view bytes);
  Digest finish();

 private:
  alignas(64) unsigned char state_[384];
};

// Accepts only a signature made by `key` (same key id) over `digest` whose trusted comment is
// covered by its global signature.
Result<void> verify(const MinisignPublicKey& key, const MinisignSignature& signature, const Digest& digest);

// The value of a "name:value" field of a trusted comment (fields are separated by tabs).
std::string trusted_comment_field(const std::string& comment, std::string_view name);

}  // namespace md::shell::updater
