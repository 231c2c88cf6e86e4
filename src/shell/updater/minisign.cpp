/*
 * Decodes minisign keys and signatures from base64 and checks a signature against a file's digest.
 * A file is decoded twice: once as a whole, then line by line for the binary records inside it.
 * FileDigest builds the digest from the downloaded pieces, and verify() brings key, signature and
 * digest together. Each path into libsodium runs ensure_sodium() first.
 */
#include "shell/updater/minisign.h"

#include <sodium.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "util/text.h"

namespace md::shell::updater {
namespace {

// FileDigest keeps its state in a raw buffer of 384 bytes and casts it to this type, so a larger
// state would be written past the buffer's end.
static_assert(sizeof(crypto_generichash_state) <= 384);

// sodium_init() returns 1 when the library is already initialised, so repeated calls pass and only
// a negative result ends the process.
void ensure_sodium() {
  if (sodium_init() < 0) std::abort();
}

Result<std::string> decode_base64(std::string_view text, const char* what) {
  ensure_sodium();
  // Decoded base64 is never longer than its text, so this size is enough; the real length is cut
  // to at the end.
  std::string bytes(text.size(), '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, the decoder stops at the first foreign character and still succeeds.
  // Comparing `end` with the end of the text refuses such input.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                        nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return fail(std::string(what) + " is not valid base64");
  }
  bytes.resize(length);
  return bytes;
}

// The file's lines without their ends; a final line end adds no empty line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines = split(text, '\n');
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  for (std::string& line : lines) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }
  return lines;
}

// Copies exactly N bytes and checks nothing, so the caller must first make sure that `bytes` holds
// at least offset + N.
template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& out, const std::string& bytes, std::size_t offset) {
  std::memcpy(out.data(), bytes.data() + offset, N);
}

}  // namespace

Result<MinisignPublicKey> read_public_key(std::string_view base64_file) {
  auto file = decode_base64(base64_file, "The update public key");
  if (!file) return file.failure();
  auto lines = lines_of(*file);
  if (lines.size() != 2 || !starts_with(lines[0], "untrusted comment:")) {
    return fail("The update public key is not a minisign public key");
  }
  auto key = decode_base64(lines[1], "The update public key's key line");
  if (!key) return key.failure();
  // The key record is 2 bytes of algorithm, 8 of key id and 32 of key, 42 in all; the offsets 2
  // and 10 below follow from that.
  if (key->size() != 42 || key->compare(0, 2, "Ed") != 0) return fail("The update public key is not an Ed25519 key");
  MinisignPublicKey out;
  copy_into(out.key_id, *key, 2);
  copy_into(out.key, *key, 10);
  return out;
}

Result<MinisignSignature> read_signature(std::string_view base64_file) {
  auto file = decode_base64(base64_file, "The update signature");
  if (!file) return file.failure();
  auto lines = lines_of(*file);
  constexpr std::string_view trusted = "trusted comment: ";
  if (lines.size() != 4 || !starts_with(lines[0], "untrusted comment:") || !starts_with(lines[2], trusted)) {
    return fail("The update signature is not a minisign signature");
  }
  auto signature = decode_base64(lines[1], "The update signature's signature line");
  if (!signature) return signature.failure();
  // Here the record is 2 + 8 + 64 = 74 bytes. The size is settled before the copies below read
  // from it.
  if (signature->size() != 74) return fail("The update signature is not a minisign signature");
  if (signature->compare(0, 2, "ED") != 0) return fail("The update signature is not over a BLAKE2b-512 digest");
  auto global = decode_base64(lines[3], "The update signature's global signature");
  if (!global) return global.failure();
  if (global->size() != 64) return fail("The update signature is not a minisign signature");
  MinisignSignature out;
  copy_into(out.key_id, *signature, 2);
  copy_into(out.signature, *signature, 10);
  out.trusted_comment = lines[2].substr(trusted.size());
  copy_into(out.global_signature, *global, 0);
  return out;
}

FileDigest::FileDigest() {
  ensure_sodium();
  // No key, and an output of 64 bytes, which must stay equal to the size of Digest that finish()
  // asks for.
  crypto_generichash_init(reinterpret_cast<crypto_generichash_state*>(state_), nullptr, 0, 64);
}

void FileDigest::update(std::string_view bytes) {
  crypto_generichash_update(reinterpret_cast<crypto_generichash_state*>(state_),
                            reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Ends the hash: call it once, after the last update().
Digest FileDigest::finish() {
  Digest digest{};
  crypto_generichash_final(reinterpret_cast<crypto_generichash_state*>(state_), digest.data(), digest.size());
  return digest;
}

Result<void> verify(const MinisignPublicKey& key, const MinisignSignature& signature, const Digest& digest) {
  ensure_sodium();
  if (signature.key_id != key.key_id) return fail("The update was signed with another key");
  if (crypto_sign_verify_detached(signature.signature.data(), digest.data(), digest.size(), key.key.data()) != 0) {
    return fail("The update's signature does not match its content");
  }
  // The global signature covers the 64 signature bytes followed directly by the trusted comment,
  // so the message is rebuilt in that order. Until this check passes, the comment's text is
  // unproven.
  std::vector<unsigned char> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(), key.key.data()) != 0) {
    return fail("The update signature's trusted comment is not signed");
  }
  return {};
}

// With "timestamp:5", a tab and "version:1.2.0", the name "version" gives "1.2.0". The first
// matching field wins; a missing field and an empty value both give an empty string.
std::string trusted_comment_field(const std::string& comment, std::string_view name) {
  std::string prefix = std::string(name) + ":";
  for (const std::string& field : split(comment, '\t')) {
    if (starts_with(field, prefix)) return field.substr(prefix.size());
  }
  return {};
}

}  // namespace md::shell::updater
