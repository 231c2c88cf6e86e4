#pragma once
// Signs test fixtures in minisign's format with libsodium: a key pair of the test's own, the
// public-key file and signature files as base64 text, as the settings and the manifest carry them.
#include <sodium.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace md::test {

inline std::string base64(std::string_view bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

class MinisignSigner {
 public:
  MinisignSigner() {
    if (sodium_init() < 0) std::abort();
    crypto_sign_keypair(public_key_, secret_key_);
    randombytes_buf(key_id_, sizeof key_id_);
  }

  std::string key_id_hex() const {
    std::string hex;
    char pair[3];
    for (int i = 7; i >= 0; --i) {
      std::snprintf(pair, sizeof pair, "%02X", key_id_[i]);
      hex += pair;
    }
    return hex;
  }

  // Base64 of the public-key file (152 characters).
  std::string public_key_file() const {
    std::string line = base64("Ed" + bytes(key_id_, 8) + bytes(public_key_, 32));
    return base64("untrusted comment: minisign public key " + key_id_hex() + "\n" + line + "\n");
  }

  // Base64 of the signature file of `payload`: Ed25519 over its BLAKE2b-512 digest, and the global
  // signature over that signature and the trusted comment.
  std::string sign(std::string_view payload, const std::string& trusted_comment) const {
    unsigned char digest[64];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(payload.data()), payload.size(),
                       nullptr, 0);
    unsigned char signature[64];
    crypto_sign_detached(signature, nullptr, digest, sizeof digest, secret_key_);
    std::string global_input = bytes(signature, 64) + trusted_comment;
    unsigned char global[64];
    crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(global_input.data()),
                         global_input.size(), secret_key_);
    std::string file = "untrusted comment: signature from minisign secret key\n" +
                       base64("ED" + bytes(key_id_, 8) + bytes(signature, 64)) + "\ntrusted comment: " +
                       trusted_comment + "\n" + base64(bytes(global, 64)) + "\n";
    return base64(file);
  }

 private:
  static std::string bytes(const unsigned char* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
  }
  unsigned char public_key_[crypto_sign_PUBLICKEYBYTES];
  unsigned char secret_key_[crypto_sign_SECRETKEYBYTES];
  unsigned char key_id_[8];
};

}  // namespace md::test
