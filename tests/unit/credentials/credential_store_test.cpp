/*
 * Checks the contract of the four credentials_ calls: secrets are kept as key and value pairs
 * under an app name and read back together as one map. The tests make their app names unique with
 * uuid_v4, so entries left by another run cannot enter the exact map comparisons, and clear those
 * apps at the end.
 */
#include <gtest/gtest.h>

#include "platform/credential_store.h"
#include "platform/random.h"

namespace md::platform {
namespace {

TEST(CredentialStore, SetReadDeleteAndClear) {
  std::string app = "test.app." + uuid_v4();
  std::string other = "test.other." + uuid_v4();
  ASSERT_TRUE(credentials_set(app, "mcp_oauth_state", "s1").ok());
  ASSERT_TRUE(credentials_set(app, "api_key", "k\n\"1\"").ok());
  ASSERT_TRUE(credentials_set(app, "api_key", "k2").ok());  // replaces
  ASSERT_TRUE(credentials_set(other, "api_key", "not mine").ok());
  auto all = credentials_get_all(app);
  ASSERT_TRUE(all.ok()) << all.error();
  EXPECT_EQ(*all, (std::map<std::string, std::string>{{"api_key", "k2"}, {"mcp_oauth_state", "s1"}}));

  ASSERT_TRUE(credentials_delete(app, "api_key").ok());
  // Deleting a key that was never set counts as success, so a caller need not look first.
  ASSERT_TRUE(credentials_delete(app, "never-set").ok());
  EXPECT_EQ(*credentials_get_all(app), (std::map<std::string, std::string>{{"mcp_oauth_state", "s1"}}));

  ASSERT_TRUE(credentials_clear(app).ok());
  EXPECT_TRUE(credentials_get_all(app)->empty());
  EXPECT_EQ(credentials_get_all(other)->at("api_key"), "not mine");
  ASSERT_TRUE(credentials_clear(other).ok());
}

TEST(CredentialStore, ValuesComeBackByteForByte) {
  std::string app = "test.bytes." + uuid_v4();
  const std::string key = "schl\xC3\xBC" "ssel";
  // The explicit length carries the value past the NUL after the a; the 12 bytes spelled out and
  // the literal's own terminator make 13, so the value ends in a NUL as well.
  const std::string value("a\0b \xE2\x82\xAC \xF0\x9F\x94\x91", 13);
  ASSERT_TRUE(credentials_set(app, key, value).ok());
  ASSERT_TRUE(credentials_set(app, "empty", "").ok());
  auto all = credentials_get_all(app);
  ASSERT_TRUE(all.ok()) << all.error();
  EXPECT_EQ(*all, (std::map<std::string, std::string>{{"empty", ""}, {key, value}}));
  ASSERT_TRUE(credentials_clear(app).ok());
}

#ifdef _WIN32
TEST(CredentialStore, ValuesBeyondTheCredentialManagersLimitAreRefused) {
  std::string app = "test.limit." + uuid_v4();
  ASSERT_TRUE(credentials_set(app, "token", std::string(2560, 'x')).ok());
  // One byte over the limit is refused whole: the 2560 bytes stored above stay, as the read below
  // shows.
  auto refused = credentials_set(app, "token", std::string(2561, 'y'));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "The secret 'token' is longer than the Credential Manager keeps (2560 bytes)");
  EXPECT_EQ(credentials_get_all(app)->at("token"), std::string(2560, 'x'));
  ASSERT_TRUE(credentials_clear(app).ok());
}
#endif

}  // namespace
}  // namespace md::platform
