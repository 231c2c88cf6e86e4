// The redaction of printed lines, by the rules the interface's saved records follow: credential
// names in any spelling, credentials written into texts and the JSON they hold, and nothing else.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "util/json.h"
#include "util/redaction.h"

namespace md {
namespace {

std::string redacted_or_same(std::string_view text) {
  auto redacted = redacted_text(text);
  return redacted ? *redacted : std::string(text);
}

TEST(Redaction, CredentialNamesInAnySpelling) {
  for (const char* name :
       {"Authorization", "Proxy-Authorization", "PASSWORD", "userPassword", "db_password", "passwd", "clientSecret",
        "CLIENT-SECRET", "webhookSecret", "githubToken", "access_token", "AccessToken", "refresh-token", "id_token",
        "apiKey", "api_key", "APIKey", "API_KEY", "X-API-Key", "Set-Cookie", "session_id", "Mcp-Session-Id", "jwtToken",
        "privateKey", "credentials", "secret_key", "pwd", "X-Auth", "progressToken"}) {
    EXPECT_TRUE(is_credential_name(name)) << name;
  }
  for (const char* name : {"tokenCount", "maxTokens", "max_tokens", "tokens", "secretName", "passwordHint",
                           "sessionCount", "key", "keyboard", "monkey", "author", "auth", "cookieConsent", "taskId", ""}) {
    EXPECT_FALSE(is_credential_name(name)) << name;
  }
}

TEST(Redaction, JsonMembersAtAnyDepthAndTextsInsideThem) {
  const std::string line =
      R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"echo","arguments":)"
      R"({"Authorization":"Bearer sk-live-51Hx","X-Api-Key":"xk-2","apiKey":"ak-3","user":"ann",)"
      R"("nested":[{"credentials":{"user":"ann","pass":"p-4"}},{"Token":12345}],"hasPassword":true,"password":"",)"
      R"("refresh_token":null,"note":"login password=pw-5 at postgres://ann:pw-6@db/x",)"
      R"("json":"{\"client_secret\":\"cs-7\",\"n\":1}"},"_meta":{"jwtToken":"j-8"}}})";
  auto redacted = redacted_text(line);
  ASSERT_TRUE(redacted.has_value());
  for (const char* secret : {"sk-live", "xk-2", "ak-3", "p-4", "12345", "pw-5", "pw-6", "cs-7", "j-8"}) {
    EXPECT_EQ(redacted->find(secret), std::string::npos) << secret << " in " << *redacted;
  }
  json value = json::parse(*redacted);
  json& arguments = value["params"]["arguments"];
  EXPECT_EQ(arguments["Authorization"], "[redacted]");
  EXPECT_EQ(arguments["nested"][0]["credentials"], "[redacted]");
  EXPECT_EQ(arguments["user"], "ann");
  EXPECT_EQ(arguments["hasPassword"], true);
  EXPECT_EQ(arguments["password"], "");
  EXPECT_EQ(arguments["refresh_token"], nullptr);
  EXPECT_EQ(arguments["note"], "login password=[redacted] at postgres://ann:[redacted]@db/x");
  EXPECT_EQ(json::parse(arguments["json"].get<std::string>()), json({{"client_secret", "[redacted]"}, {"n", 1}}));
  EXPECT_EQ(value["params"]["_meta"]["jwtToken"], "[redacted]");

  // What holds nothing to hide is left as written, its layout too.
  for (const char* clean : {R"({ "jsonrpc": "2.0", "id": 1, "result": {"tokens": 5, "text": "a [b] {c} d=e"} })",
                            R"({"key":"k","auth":{"type":"bearer"},"url":"https://ann@host/x?a=b"})"}) {
    EXPECT_FALSE(redacted_text(clean).has_value()) << clean;
  }
}

TEST(Redaction, CredentialsWrittenIntoText) {
  struct Case {
    const char* text;
    const char* printed;
  };
  const Case cases[] = {
      {"call with Bearer sk-live-51HxQ2", "call with Bearer [redacted]"},
      {"authorization: bearer eyJhbGciOi.eyJzdWIi.sig", "authorization: bearer [redacted]"},
      {"use Basic YW5uOnMzY3JldA== here", "use Basic [redacted] here"},
      {"Basic dXNlcjpwYXNz", "Basic [redacted]"},
      {"Bearer abcdefghijklmnopqrst", "Bearer [redacted]"},
      {"Basic usage: send a Bearer token", "Basic usage: send a Bearer token"},
      {"the bearer of this note", "the bearer of this note"},
      {"Bearer [redacted]", "Bearer [redacted]"},
      {R"(echo {"password": "p-1", "user": "ann"})", R"(echo {"password": "[redacted]", "user": "ann"})"},
      {R"(got [{"api_key":"k-1"}] and {"pwd":"p-2"} back)", R"(got [{"api_key":"[redacted]"}] and {"pwd":"[redacted]"} back)"},
      {R"((see [1, {"token":"t-1"} and [)", R"((see [1, {"token":"[redacted]"} and [)"},
      {"DB=postgres://ann:p@ss@host/db", "DB=postgres://ann:[redacted]@host/db"},
      {"https://ann@host/x and http://host:8080/y?a=b", "https://ann@host/x and http://host:8080/y?a=b"},
      {"login password=hunter2 then ?token=abc&page=2", "login password=[redacted] then ?token=[redacted]&page=2"},
      {"url=https://h/x?token=abc&page=2 cmd='db --password=p1 -u ann'",
       "url=https://h/x?token=[redacted]&page=2 cmd='db --password=[redacted] -u ann'"},
      {R"(secret_key="a b" pwd='c d' x-auth = e)", "secret_key=[redacted] pwd=[redacted] x-auth = [redacted]"},
      {"tokens=5 max_tokens=10 author=ann password=", "tokens=5 max_tokens=10 author=ann password="},
      {"{not json, Bearer sk-1234}", "{not json, Bearer [redacted]}"},
  };
  for (const Case& c : cases) EXPECT_EQ(redacted_or_same(c.text), c.printed) << c.text;
}

// The shapes that are no whole JSON value (header texts, cut and partial objects, a control
// character, nesting past any reader's depth, names written with escapes), as the interface's
// rules read them too (web/tests/redaction.test.ts runs the same table).
TEST(Redaction, AnyTextWholeJsonOrNot) {
  std::ifstream file(MD_SOURCE_DIR "/tests/fixtures/redaction/cases.json");
  std::stringstream text;
  text << file.rdbuf();
  const json cases = json::parse(text.str());
  ASSERT_GT(cases.size(), 10u);
  for (const json& c : cases) {
    EXPECT_EQ(redacted_or_same(c["text"].get<std::string>()), c["printed"].get<std::string>()) << c["name"];
  }
}

// An excerpt redacts its head with what follows the cut in view: a credential the cut splits is
// hidden, and the cut names what is left.
TEST(Redaction, ExcerptsHideWhatTheirCutSplits) {
  struct Case {
    std::string before, secret, after;  // the secret starts 5 bytes before the cut
  };
  const Case cases[] = {
      {R"({"jsonrpc":"2.0","result":{"f":"{filler}","Authorization":")", "sk-live-51HxQ2", R"("}})"},
      {"{filler} Bearer ", "abcdefghijklmnopqrstuvwxyz", " and more"},
      {"{filler} postgres://ann:", "hunter2hunter2", "@db/shop"},
      {R"({"text":"{filler} Cookie: sid=)", "s-1234567890", R"("})"},
  };
  for (const Case& c : cases) {
    std::string text = c.before;
    const std::size_t marker = text.find("{filler}");
    text.replace(marker, 8, std::string(kMaxQuotedBytes - 5 - (c.before.size() - 8), 'f'));
    text += c.secret + c.after;
    const std::string excerpt = printable_excerpt(text);
    EXPECT_EQ(excerpt.find(c.secret.substr(0, 4)), std::string::npos) << excerpt;
    EXPECT_NE(excerpt.find(" more bytes]"), std::string::npos) << excerpt;
  }
  EXPECT_EQ(printable_excerpt(R"({"password":"p-1"})"), R"({"password":"[redacted]"})");
  const std::string long_text(10 << 20, 'x');
  EXPECT_EQ(printable_excerpt(long_text), std::string(200, 'x') + "\u2026 [" + std::to_string((10 << 20) - 200) + " more bytes]");
}

}  // namespace
}  // namespace md
