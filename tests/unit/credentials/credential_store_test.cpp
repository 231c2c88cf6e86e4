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
  ASSERT_TRUE(credentials_delete(app, "never-set").ok());
  EXPECT_EQ(*credentials_get_all(app), (std::map<std::string, std::string>{{"mcp_oauth_state", "s1"}}));

  ASSERT_TRUE(credentials_clear(app).ok());
  EXPECT_TRUE(credentials_get_all(app)->empty());
  EXPECT_EQ(credentials_get_all(other)->at("api_key"), "not mine");
  ASSERT_TRUE(credentials_clear(other).ok());
}

}  // namespace
}  // namespace md::platform
