/*
 * Checks that the copy of request parameters made for the log hides credentials inside `_meta`
 * objects, also nested ones, and leaves the rest alone.
 */
#include <gtest/gtest.h>

#include "mcp/credential_masking.h"

namespace md::mcp {
namespace {

TEST(CredentialMasking, MasksSecretsInMetaOnly) {
  json params = {{"name", "tool"},
                 {"token", "visible-outside-meta"},
                 {"arguments", {{"q", 1}, {"_meta", {{"apiKey", "k"}}}}},
                 {"_meta",
                  {{"jwtToken", "j"},
                   {"token", "t"},
                   {"api_key", "a"},
                   {"clientSecret", "s"},
                   {"Authorization", "Bearer b"},
                   {"progressToken", 4},
                   {"auth", {{"password", "p"}, {"user", "u"}}},
                   {"traceId", "keep"}}}};
  auto masked = masked_for_log(params);
  ASSERT_TRUE(masked.has_value());
  // Starting from a full copy also proves what must stay: the outer token, progressToken, user and
  // traceId.
  json expected = params;
  for (const char* key : {"jwtToken", "token", "api_key", "clientSecret", "Authorization"}) {
    expected["_meta"][key] = "***";
  }
  expected["_meta"]["auth"]["password"] = "***";
  expected["arguments"]["_meta"]["apiKey"] = "***";
  EXPECT_EQ(*masked, expected);
  // With nothing to mask the result is empty, not an unchanged copy.
  EXPECT_FALSE(masked_for_log(json{{"_meta", {{"progressToken", 1}}}}).has_value());
  EXPECT_FALSE(masked_for_log(json{{"token", "not in meta"}}).has_value());
}

}  // namespace
}  // namespace md::mcp
