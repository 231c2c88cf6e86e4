/*
 * Checks how a WWW-Authenticate header is read when a server refuses a request. One test covers
 * finding the metadata address of a Bearer challenge, the other the text that is built from status
 * and header for an error message. Both run tables of header spellings, including several
 * challenges in one header, quoted and bare values, and malformed input.
 */
#include <gtest/gtest.h>

#include "mcp/http_auth_challenge.h"

namespace md::mcp {
namespace {

// Scheme and parameter names match in either case, spaces around the equals sign are allowed, and
// the value may be quoted or bare. A parameter belongs to the scheme it follows, so the one after
// Basic is passed over.
TEST(BearerResourceMetadata, ReadsTheBearerChallengesParameter) {
  const std::string url = "http://localhost:3000/.well-known/oauth-protected-resource/mcp";
  struct Case {
    std::string header;
    // Empty when there is no Bearer metadata or its address is refused.
    std::optional<std::string> metadata;
  };
  const std::vector<Case> cases = {
      {R"(Bearer error="invalid_token", error_description="Missing Authorization header", resource_metadata=")" + url + "\"",
       url},
      {"Bearer resource_metadata=" + url, url},
      {R"(bearer RESOURCE_METADATA = ")" + url + "\"", url},
      // Another scheme's parameter of that name is not it; the Bearer challenge after it is.
      {R"(Basic realm="x", resource_metadata="http://other/", Bearer resource_metadata=")" + url + "\"", url},
      {R"(Basic YWxhZGRpbjpvcGVuc2VzYW1l==, Bearer resource_metadata=")" + url + "\"", url},
      {R"(Bearer realm="a \"quoted\" realm", resource_metadata=")" + url + "\"", url},
      {R"(Bearer error="invalid_token")", std::nullopt},
      {"", std::nullopt},
      {R"(Basic resource_metadata=")" + url + "\"", std::nullopt},
      // Only an absolute web address of visible characters is taken.
      {R"(Bearer resource_metadata="/.well-known/oauth-protected-resource")", std::nullopt},
      {R"(Bearer resource_metadata="file:///etc/passwd")", std::nullopt},
      {R"(Bearer resource_metadata="http://localhost:3000/a b")", std::nullopt},
      {R"(Bearer resource_metadata="http://localhost:3000/\"x")", std::nullopt},
      {R"(Bearer resource_metadata="http://localhost:3000/unterminated)", std::nullopt},
  };
  // The header is printed on failure, since it is all that identifies a row.
  for (const auto& c : cases) EXPECT_EQ(bearer_resource_metadata(c.header), c.metadata) << c.header;
}

// A 401 yields the metadata, or the word Bearer if the challenge names none. A 403 counts only
// with insufficient_scope, and a 400 yields nothing. Scope is reported for the 403 alone, with its
// blanks reduced: \"  a   b \" becomes \"a b\". A scope that is refused is dropped while the error
// stays.
TEST(RefusalChallengeText, NamesTheMetadataOfA401AndOfA403ForWantOfScope) {
  const std::string url = "http://localhost:3000/.well-known/oauth-protected-resource/mcp";
  // The text begins with a comma because it is meant to be appended to a message that already
  // names the status.
  const std::string named = ", resource_metadata=\"" + url + "\"";
  struct Case {
    int status;
    std::string header;
    // Empty when the refusal adds nothing to tell.
    std::string text;
  };
  const std::vector<Case> cases = {
      {401, R"(Bearer error="invalid_token", resource_metadata=")" + url + "\"", named},
      // A Bearer challenge that names no metadata says that it is one.
      {401, R"(Bearer error="invalid_token")", R"(, challenge="Bearer")"},
      {401, "Bearer", R"(, challenge="Bearer")"},
      {401, R"(Basic realm="x", bearer)", R"(, challenge="Bearer")"},
      {401, R"(Basic realm="x")", ""},
      {401, R"(Basic YmVhcmVy==)", ""},
      {401, "", ""},
      {403, R"(Bearer error="insufficient_scope", resource_metadata=")" + url + "\"", R"(, error="insufficient_scope")" + named},
      {403, R"(Bearer error="insufficient_scope")", R"(, error="insufficient_scope")"},
      // The scopes it asks for, between the reason and the metadata.
      {403, R"(Bearer error="insufficient_scope", scope="mcp:tools mcp:write", resource_metadata=")" + url + "\"",
       R"(, error="insufficient_scope", scope="mcp:tools mcp:write")" + named},
      {403, R"(Bearer scope=mcp:write, error=insufficient_scope)", R"(, error="insufficient_scope", scope="mcp:write")"},
      {403, R"(Bearer error="insufficient_scope", scope="  a   b ")", R"(, error="insufficient_scope", scope="a b")"},
      // A scope that could close the quoted text or is not a scope token is not passed on.
      {403, R"(Bearer error="insufficient_scope", scope="a\" b")", R"(, error="insufficient_scope")"},
      {403, "Bearer error=\"insufficient_scope\", scope=\"a\tb\"", R"(, error="insufficient_scope")"},
      {403, R"(Bearer error="insufficient_scope", scope="")", R"(, error="insufficient_scope")"},
      {401, R"(Bearer error="invalid_token", scope="mcp:write")", R"(, challenge="Bearer")"},
      {403, R"(Bearer error="invalid_token", resource_metadata=")" + url + "\"", ""},
      {403, R"(Basic error="insufficient_scope")", ""},
      {400, R"(Bearer resource_metadata=")" + url + "\"", ""},
  };
  // The status is printed too, because the same header can appear under different statuses.
  for (const auto& c : cases) EXPECT_EQ(refusal_challenge_text(c.status, c.header), c.text) << c.status << " " << c.header;
}

}  // namespace
}  // namespace md::mcp
