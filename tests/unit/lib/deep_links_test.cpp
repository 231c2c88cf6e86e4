/*
 * Follows links from the moment they reach the application to the events and page scripts that
 * result. route() hands one URL to handle_deep_link on a recording application and returns the
 * events, scripts and printed output, which the tests then compare. Other tests enter one step
 * earlier, through the new-URL payload or a second launch, and expect the same callback events.
 * The log-form helpers and url_query are also tested directly, because log lines must not contain
 * query or fragment values.
 */
#include <gtest/gtest.h>

#include "lib/lifecycle/deep_link_url.h"
#include "lib/lifecycle/deep_links.h"
#include "lib/lifecycle/lifecycle.h"
#include "support/test_support.h"

namespace md {
namespace {

struct Routed {
  std::vector<test::RecordedEvent> events;
  std::vector<std::string> scripts;
  std::string output;
};

// Standard output is captured before the call and collected afterwards. GoogleTest allows one
// stdout capture at a time, so a caller must not have its own capture open.
Routed route(const std::string& url, bool with_window = true) {
  auto app = std::make_shared<test::RecordingApp>();
  if (with_window) app->add_window("main");
  testing::internal::CaptureStdout();
  handle_deep_link(app, url);
  Routed r{app->events(), app->scripts(), testing::internal::GetCapturedStdout()};
  return r;
}

// When a key is repeated the last value wins, so token=first&token=second gives second. A plus
// sign reads as a space and %2B as a plus, which turns a+b%2Bc into "a b+c". The byte %FF is not
// valid UTF-8 and becomes U+FFFD, while %C3%A9 beside it still decodes to é. Keys that did not
// come are present in the payload as null.
TEST(DeepLinks, RoutesAndQueryReading) {
  struct Case {
    const char* url;
    const char* event;    // "" for no event
    const char* payload;  // the payload's JSON text
  } cases[] = {
      {"marrowdesk://auth?token=t1&apiUrl=https%3A%2F%2Fapi.example", "tinselgate-auth-callback",
       R"({"apiUrl":"https://api.example","error":null,"error_description":null,"token":"t1"})"},
      {"marrowdesk://authx?token=t", "tinselgate-auth-callback",
       R"({"apiUrl":null,"error":null,"error_description":null,"token":"t"})"},
      {"marrowdesk://auth", "tinselgate-auth-callback",
       R"({"apiUrl":null,"error":null,"error_description":null,"token":null})"},
      {"marrowdesk://auth?token=first&token=second", "tinselgate-auth-callback",
       R"({"apiUrl":null,"error":null,"error_description":null,"token":"second"})"},
      {"marrowdesk://auth?token=a+b%2Bc&&=x&flag", "tinselgate-auth-callback",
       R"({"apiUrl":null,"error":null,"error_description":null,"token":"a b+c"})"},
      {"marrowdesk://auth/", "", ""},
      {"marrowdesk://auth/callback?token=t", "", ""},
      {"MARROWDESK://auth?token=t", "", ""},
      {"marrowdesk://OAUTH/callback?code=c", "", ""},
      {"https://example.com/auth", "", ""},
      {"marrowdesk://oauth/callback?code=abc&state=xyz#frag", "oauth-callback",
       R"({"code":"abc","error":null,"error_description":null,"state":"xyz"})"},
      {"marrowdesk://oauth/callback?error=access_denied&error_description=User+said+no", "oauth-callback",
       R"({"code":null,"error":"access_denied","error_description":"User said no","state":null})"},
      {"marrowdesk://oauth/callback?code=%FF%C3%A9", "oauth-callback",
       R"({"code":"\uFFFDé","error":null,"error_description":null,"state":null})"},
      {"marrowdesk://auth:12ab?token=t", "", ""},  // not a URL: invalid port
  };
  for (const auto& c : cases) {
    Routed r = route(c.url);
    // An empty event name marks a URL that must be dropped: neither an event nor a script may come
    // of it.
    if (!*c.event) {
      EXPECT_TRUE(r.events.empty()) << c.url;
      EXPECT_TRUE(r.scripts.empty()) << c.url;
      continue;
    }
    ASSERT_EQ(r.events.size(), 2u) << c.url;  // through the window, then application-wide
    EXPECT_EQ(r.events[0].target, "main");
    EXPECT_EQ(r.events[1].target, "app");
    for (const auto& e : r.events) {
      EXPECT_EQ(e.event, c.event) << c.url;
      // Comparing parsed values ignores key order, so a difference reported here is one of
      // content.
      EXPECT_EQ(json::parse(e.payload), json::parse(c.payload)) << c.url;
      EXPECT_EQ(e.payload.find("\"error\""), e.payload.find("\"error\""));
    }
    // ordered_json keeps the keys as written in the table, which makes this the check that pins
    // their order in the emitted text.
    EXPECT_EQ(r.events[0].payload, ordered_json::parse(c.payload).dump()) << "key order";
    EXPECT_EQ(r.scripts.size(), 1u);
  }
}

TEST(DeepLinks, UnparsableUrlsAreLoggedAndNotDelivered) {
  Routed r = route("marrowdesk://auth:12ab?token=t");
  EXPECT_NE(r.output.find("🔐 Failed to parse Tinselgate auth URL: invalid port number"), std::string::npos);
  EXPECT_TRUE(r.events.empty());
}

// The counterpart of the two events in the routing table: without a window only the
// application-wide one is left.
TEST(DeepLinks, WithoutAWindowTheEventGoesOutOnceAndNoScriptRuns) {
  Routed r = route("marrowdesk://oauth/callback?code=c&state=s", false);
  ASSERT_EQ(r.events.size(), 1u);
  EXPECT_EQ(r.events[0].target, "app");
  EXPECT_TRUE(r.scripts.empty());
}

TEST(DeepLinks, LogLinesNeverShowQueryValues) {
  for (const char* url : {"marrowdesk://oauth/callback?code=SECRETCODE&state=SECRETSTATE&error=SECRETERR#SECRETFRAG",
                          "marrowdesk://auth?token=SECRETTOKEN&apiUrl=SECRETAPI&error_description=SECRETDESC",
                          "marrowdesk://nowhere?x=SECRETX",
                          R"(marrowdesk://oauth/callback?code=a"SECRETB&state=SECRETSTATE)"}) {
    Routed r = route(url);
    EXPECT_EQ(r.output.find("SECRET"), std::string::npos) << r.output;
    // Proves that the URL was logged at all; otherwise the search for SECRET would also succeed on
    // empty output.
    EXPECT_NE(r.output.find("🔗 Routing URL: marrowdesk://"), std::string::npos);
  }
  // Each URL in the list is cut at its first ? or #, up to the quotation mark that closes it, so
  // the surrounding JSON stays readable.
  EXPECT_EQ(deep_link_log_form(R"(["marrowdesk://a?b=1#c", "x?y"])"), R"(["marrowdesk://a", "x"])");
  EXPECT_EQ(deep_link_log_form("marrowdesk://auth#frag?q"), "marrowdesk://auth");
  // Inside a JSON payload an escaped quotation mark is part of the value.
  EXPECT_EQ(deep_link_log_form(R"(["marrowdesk://a?code=x\"SECRET", "b#\\"])"), R"(["marrowdesk://a", "b"])");
  // A command-line argument is not JSON, so a quotation mark does not end the value here and
  // everything from the ? onwards is dropped.
  EXPECT_EQ(deep_link_argument_log_form(R"(marrowdesk://a?code=x"SECRET"#c)"), "marrowdesk://a");
  EXPECT_EQ(deep_link_argument_log_form("/plain/path"), "/plain/path");
  // The callback's line names which values came, not what they are: once, after they were read
  // and before the event goes out.
  const std::string out = route("marrowdesk://oauth/callback?code=c").output;
  const std::string emitting_line = "🔗 Emitting oauth-callback event with payload: "
                                    R"({"code":true,"error":false,"error_description":false,"state":false})" "\n";
  const auto emitting = out.find(emitting_line);
  ASSERT_NE(emitting, std::string::npos) << out;
  // The first line with this prefix has to be the full expected one, and the next check rules out
  // a second, so no variant that prints the values can slip in.
  EXPECT_EQ(out.find("🔗 Emitting oauth-callback"), emitting) << out;
  EXPECT_EQ(out.find("🔗 Emitting oauth-callback", emitting + 1), std::string::npos) << out;
  // A missing line would fail here too, because npos is larger than any position.
  EXPECT_LT(out.find("🔗 Parsed state: "), emitting) << out;
  const auto delivered = out.find("🔗 Main window focused");
  ASSERT_NE(delivered, std::string::npos) << out;
  EXPECT_LT(emitting, delivered) << out;
}

// The application has no window, so each URL yields exactly one event and the count equals the
// number of URLs delivered: two from the list, one from the bare string, none from the empty list.
TEST(DeepLinks, NewUrlPayloads) {
  auto app = std::make_shared<test::RecordingApp>();
  testing::internal::CaptureStdout();
  on_deep_link_event(app, R"( ["marrowdesk://oauth/callback?code=1", "marrowdesk://auth?token=2"] )");
  on_deep_link_event(app, R"("marrowdesk://oauth/callback?code=3")");
  on_deep_link_event(app, R"([])");
  std::string out = testing::internal::GetCapturedStdout();
  auto events = app->events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(json::parse(events[0].payload)["code"], "1");
  EXPECT_EQ(json::parse(events[1].payload)["token"], "2");
  EXPECT_EQ(json::parse(events[2].payload)["code"], "3");
  EXPECT_NE(out.find("🔗 Trying as single URL: marrowdesk://oauth/callback\n"), std::string::npos);
}

// The payload travels as a string literal given to JSON.parse, so its quotation marks cannot end
// the literal. A literal </script> could close an inline script element, and U+2028 counted as a
// line break inside string literals in older JavaScript; neither may appear unescaped.
TEST(DeepLinks, PageScriptCarriesThePayloadAsData) {
  ordered_json payload;
  payload["code"] = "\"); window.__pwned = 1; (\"\\ </script>\u2028";
  std::string script = pending_callback_script(payload, "oauth-callback", "pending_oauth_callback", "[OAuth]");
  EXPECT_EQ(script.find("</script>"), std::string::npos);
  EXPECT_EQ(script.find("\xE2\x80\xA8"), std::string::npos);  // U+2028 escaped
  EXPECT_NE(script.find("JSON.parse(\""), std::string::npos);
}

TEST(SecondLaunch, PayloadAndRouting) {
  auto app = std::make_shared<test::RecordingApp>();
  app->add_window("main");
  testing::internal::CaptureStdout();
  // The first argument stands where the program name normally is. It is passed on in the event but
  // not routed, even though it looks like a callback URL.
  on_second_instance(app,
                     {"marrowdesk://oauth/callback?code=not-routed", "marrowdesk://oauth/callback?code=c1",
                      R"(marrowdesk://oauth/callback?code=a"b&state=SECRET)"},
                     "/some \"dir\"");
  std::string out = testing::internal::GetCapturedStdout();
  auto events = app->events();
  // One second-instance event, then two events for each of the two routed URLs: 1 + 2 * 2 = 5.
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0].event, "second-instance");
  ordered_json second = ordered_json::parse(events[0].payload);
  EXPECT_EQ(second["args"], ordered_json({"marrowdesk://oauth/callback?code=not-routed", "marrowdesk://oauth/callback?code=c1",
                                          R"(marrowdesk://oauth/callback?code=a"b&state=SECRET)"}));
  EXPECT_EQ(second["cwd"], "/some \"dir\"");
  EXPECT_TRUE(second["timestamp"].is_number_unsigned());
  // Walks the object in its stored order, so this checks the sequence of the keys as well as their
  // names.
  EXPECT_EQ(std::vector<std::string>({"args", "cwd", "timestamp"}),
            std::vector<std::string>({second.begin().key(), std::next(second.begin()).key(),
                                      std::next(second.begin(), 2).key()}));
  EXPECT_EQ(json::parse(events[1].payload)["code"], "c1");
  EXPECT_NE(out.find(R"(🔁 CWD: "/some \"dir\"")"), std::string::npos);
  // The skipped first argument must not reach the log with its query either. The checks after it
  // cover the routed URLs, including a value with an unescaped quotation mark.
  EXPECT_EQ(out.find("not-routed"), std::string::npos);
  EXPECT_EQ(out.find("c1"), std::string::npos);
  EXPECT_EQ(out.find("SECRET"), std::string::npos) << out;
  EXPECT_EQ(out.find("a\"b"), std::string::npos) << out;
}

TEST(DeepLinkUrl, ParserFailures) {
  EXPECT_EQ(url_query("marrowdesk://auth:12ab?x").error(), "invalid port number");
  EXPECT_EQ(url_query("marrowdesk://a b?x").error(), "invalid domain character");
  EXPECT_EQ(url_query("no scheme").error(), "relative URL without a base");
  EXPECT_EQ(*url_query("marrowdesk://auth?a=1#b"), "a=1");
  // A ? behind the # belongs to the fragment, so the query is empty and this is not an error.
  EXPECT_EQ(*url_query("marrowdesk://auth#b?a=1"), "");
  // Surrounding spaces and line breaks are stripped before parsing.
  EXPECT_EQ(*url_query("  marrowdesk://auth?a=1\n"), "a=1");
}

}  // namespace
}  // namespace md
