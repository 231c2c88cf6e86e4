/*
 * Checks the reading of minisign public keys and signatures and the verifying of content against
 * them. One test uses files made by the minisign tool, which must be installed; the other uses
 * broken texts next to fixtures from MinisignSigner. Both readers take the whole file text wrapped
 * in base64, while the content reaches verify only as a digest computed beforehand.
 */
#include <gtest/gtest.h>

#include "platform/process.h"
#include "shell/updater/minisign.h"
#include "support/test_support.h"
#include "unit/updater/minisign_signer.h"

namespace md::shell::updater {
namespace {

// Feeds the content in two halves, as a download would arrive in pieces. The 16 bytes of "the new
// program\n" go in as 8 and 8 and must give the digest of the whole.
Digest digest_of(const std::string& bytes) {
  FileDigest digest;
  digest.update(bytes.substr(0, bytes.size() / 2));
  digest.update(bytes.substr(bytes.size() / 2));
  return digest.finish();
}

// ASSERT_TRUE needs a void function and leaves only this one; the calling test goes on after a
// failure here.
void run_minisign(const std::vector<std::string>& args) {
  platform::ProcessSpec spec;
  spec.program = "minisign";
  spec.args = args;
  spec.stdin_mode = platform::StdioMode::null;
  spec.stdout_mode = platform::StdioMode::null;
  auto child = platform::spawn(spec);
  ASSERT_TRUE(child) << child.error();
  auto status = child->wait();
  ASSERT_TRUE(status && status->success()) << "minisign failed";
}

// The reference tool's own key and signature files are read and verified, so the format is
// minisign's and not only this code's idea of it.
TEST(Minisign, VerifiesWhatTheMinisignToolSigned) {
  test::TempDir dir;
  std::string payload = "the new program\n";
  auto file = dir.write("marrowdesk", payload);
  auto pub = dir / "key.pub", sec = dir / "key.sec";
  // -W makes a key without a password, so the tool asks for none. Its standard input is null and
  // could not answer.
  run_minisign({"-G", "-W", "-p", pub.string(), "-s", sec.string()});
  run_minisign({"-S", "-s", sec.string(), "-m", file.string(), "-t", "timestamp:1\tversion:3.2.0"});
  std::string key_text = test::read_file(pub);
  EXPECT_EQ(test::base64(key_text).size(), 152u);
  auto key = read_public_key(test::base64(key_text));
  ASSERT_TRUE(key) << key.error();
  auto signature = read_signature(test::base64(test::read_file(dir / "marrowdesk.minisig")));
  ASSERT_TRUE(signature) << signature.error();
  EXPECT_EQ(trusted_comment_field(signature->trusted_comment, "version"), "3.2.0");
  EXPECT_TRUE(verify(*key, *signature, digest_of(payload)));
  // The same length as the signed payload, with only the last byte changed.
  auto changed = verify(*key, *signature, digest_of("the new program!"));
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error(), "The update's signature does not match its content");
}

TEST(Minisign, UnreadableKeysAndSignaturesAreRefused) {
  test::MinisignSigner signer;
  std::string good_signature = signer.sign("x", "version:1");
  struct Case {
    const char* text;
    bool is_key;
    // A part of the expected message; it is searched for, not compared whole.
    const char* error;
  } cases[] = {
      {"not base64!", true, "The update public key is not valid base64"},
      {"", true, "The update public key is not a minisign public key"},
      {"dW50cnVzdGVkIGNvbW1lbnQ6IHgKUldRPQo=", true, "not an Ed25519 key"},  // a key line too short
      {"not base64!", false, "The update signature is not valid base64"},
      {"dW50cnVzdGVkIGNvbW1lbnQ6IHgK", false, "The update signature is not a minisign signature"},
  };
  for (const Case& c : cases) {
    std::string error = c.is_key ? read_public_key(c.text).error() : read_signature(c.text).error();
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
  }
  // The signer's own files are accepted, so the refusals above come from the broken texts and not
  // from readers that refuse everything.
  EXPECT_TRUE(read_public_key(signer.public_key_file()));
  EXPECT_TRUE(read_signature(good_signature));
}

}  // namespace
}  // namespace md::shell::updater
