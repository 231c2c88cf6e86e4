// The caller's headers and the session id go only to the origin the caller named: a second
// loopback address (127.0.0.2) plays the other host.
#include <gtest/gtest.h>

#include "http_test_peers.h"
#include "support/dispatch_support.h"

namespace md {
namespace {

using namespace std::chrono_literals;

// An empty result is enough here: the redirect test's connect succeeds with it.
const json kInitializeReply = {{"jsonrpc", "2.0"}, {"id", 1}, {"result", json::object()}};
// The tests look for these two names in the requests a peer recorded, to see whether the caller's
// headers came along.
const json kCallerHeaders = {{"Authorization", "Bearer secret"}, {"X-Api-Key", "k"}};

// Answers every request and records it; it stands for the host the caller never named.
struct OtherHost {
  // This address is written out again in `origin()`, so the two have to change together.
  test::LoopbackServer server{"127.0.0.2"};
  OtherHost() {
    auto answer = [](const httplib::Request&, httplib::Response& r) {
      r.set_content(R"({"jsonrpc":"2.0","id":"m1","result":{}})", "application/json");
    };
    // The pattern takes any path, and the answer carries the id "m1" that the redirect test sends
    // with. A request that strayed here would thus look like a success and fail that test's check
    // for an error.
    server.http().Get(".*", answer);
    server.http().Post(".*", answer);
    server.start();
  }
  // It has no trailing slash: callers append a path that begins with one, and the expected error
  // texts end with it as it is.
  std::string origin() const { return "http://127.0.0.2:" + std::to_string(server.port()); }
};

// It counts headers instead of comparing values, so one sent with an empty value fails too. An
// empty list passes, so a caller has to check first that a request arrived.
void expect_no_caller_header(const std::vector<test::SeenRequest>& requests) {
  for (const auto& r : requests) {
    EXPECT_EQ(r.header_count("Authorization"), 0u) << r.path;
    EXPECT_EQ(r.header_count("X-Api-Key"), 0u) << r.path;
    EXPECT_EQ(r.header_count("Mcp-Session-Id"), 0u) << r.path;
  }
}

TEST(HttpOrigin, AnEndpointOnAnotherOriginIsRefusedBeforeAnythingIsPosted) {
  OtherHost other;
  test::EventStreamPeer::Options options;
  // The query is there so that the error text can be checked for leaving it out.
  options.endpoint = other.origin() + "/message?sessionId=s1";
  test::EventStreamPeer peer(options);
  test::Backend backend;
  auto answer = backend.call("mcp_connect_http", {{"url", peer.url()}, {"headers", kCallerHeaders}}, 30s);
  ASSERT_FALSE(answer.ok);
  EXPECT_NE(answer.text.find("SSE endpoint is on another origin: " + other.origin()), std::string::npos)
      << answer.text;
  EXPECT_EQ(answer.text.find("sessionId"), std::string::npos) << answer.text;
  EXPECT_TRUE(other.server.requests().empty());
}

TEST(HttpOrigin, RedirectsOfTheMcpTransportsStayOnTheirOrigin) {
  OtherHost other;
  test::LoopbackServer server;
  // The handler reads this on a server thread while the test changes it between two sends.
  std::atomic<bool> away{false};
  server.http().Post("/mcp", [&](const httplib::Request& q, httplib::Response& r) {
    if (q.body.find("\"initialize\"") != std::string::npos) {
      r.set_header("Mcp-Session-Id", "sess-1");
      r.set_content(kInitializeReply.dump(), "application/json");
    } else if (q.body.find("notifications/") != std::string::npos) {
      r.status = 202;
    } else {
      // A 307 keeps the method and the body, so the send reaches "/moved" as a POST, the one
      // method that route answers.
      r.status = 307;
      r.set_header("Location", away ? other.origin() + "/mcp" : "/moved");
    }
  });
  server.http().Post("/moved", [](const httplib::Request&, httplib::Response& r) {
    r.set_content(R"({"jsonrpc":"2.0","id":"m1","result":{"moved":true}})", "application/json");
  });
  server.start();
  test::Backend backend;
  auto connected = backend.call("mcp_connect_http", {{"url", server.url("/mcp")}, {"headers", kCallerHeaders}}, 30s);
  ASSERT_TRUE(connected.ok) << connected.text;
  std::string id = connected.value()["connectionId"];
  json send = {{"connectionId", id}, {"method", "tools/list"}, {"id", "m1"}};

  // On the same origin the headers and the session id go along.
  auto same = backend.call("mcp_http_send", send, 30s);
  ASSERT_TRUE(same.ok) << same.text;
  EXPECT_EQ(same.value()["result"]["moved"], true);
  auto moved = server.requests_to("POST", "/moved").at(0);
  EXPECT_EQ(moved.header("Authorization"), "Bearer secret");
  EXPECT_EQ(moved.header("Mcp-Session-Id"), "sess-1");

  // The connection and the arguments stay the same from here on; only the Location differs, so the
  // refusal comes from the origin alone.
  away = true;
  auto refused = backend.call("mcp_http_send", send, 30s);
  ASSERT_FALSE(refused.ok);
  EXPECT_EQ(refused.text, "HTTP send failed: Redirect to another origin refused: " + other.origin());
  EXPECT_TRUE(other.server.requests().empty());

  // A connect whose every request is sent away fails on both transports without reaching it.
  test::LoopbackServer away_server;
  // The connect tries a streamable POST and then a GET for an event stream, so both methods need
  // the redirect. The expected text holds both failures, joined by "; ".
  auto send_away = [&](const httplib::Request&, httplib::Response& r) {
    r.status = 302;
    r.set_header("Location", other.origin() + "/sse");
  };
  away_server.http().Post("/mcp", send_away);
  away_server.http().Get("/mcp", send_away);
  away_server.start();
  auto failed = backend.call("mcp_connect_http", {{"url", away_server.url("/mcp")}, {"headers", kCallerHeaders}}, 30s);
  const std::string refused_text = "Redirect to another origin refused: " + other.origin();
  EXPECT_EQ(failed.text, "Streamable POST failed: " + refused_text +
                             "; SSE connection closed before sending endpoint: GET request failed: " + refused_text);
  // The list runs from the start of the test, so it covers the refused send as well as this
  // connect.
  EXPECT_TRUE(other.server.requests().empty());
}

// Unlike the MCP transports, the proxy does go on to another origin, but without the caller's
// headers. A redirect within the origin keeps them, which "/local" shows first.
TEST(HttpOrigin, TheProxyFollowsARedirectToAnotherOriginBare) {
  OtherHost other;
  test::LoopbackServer server;
  server.http().Get("/start", [&](const httplib::Request&, httplib::Response& r) {
    r.status = 302;
    r.set_header("Location", other.origin() + "/token?x=1");
  });
  server.http().Get("/local", [](const httplib::Request&, httplib::Response& r) {
    r.status = 302;
    r.set_header("Location", "/landing");
  });
  server.http().Get("/landing", [](const httplib::Request&, httplib::Response& r) { r.set_content("ok", "text/plain"); });
  server.start();
  test::Backend backend;

  auto local = backend.call("http_proxy", {{"url", server.url("/local")}, {"method", "GET"}, {"headers", kCallerHeaders}});
  ASSERT_TRUE(local.ok) << local.text;
  EXPECT_EQ(local.value()["body"], "ok");
  EXPECT_EQ(server.requests_to("GET", "/landing").at(0).header("Authorization"), "Bearer secret");

  auto away = backend.call("http_proxy", {{"url", server.url("/start")}, {"method", "GET"}, {"headers", kCallerHeaders}});
  ASSERT_TRUE(away.ok) << away.text;
  EXPECT_EQ(away.value()["status"], 200);
  // This has to hold before the first element is read, and the header check below would pass on an
  // empty list.
  ASSERT_EQ(other.server.requests().size(), 1u);
  EXPECT_EQ(other.server.requests()[0].path, "/token?x=1");
  expect_no_caller_header(other.server.requests());
}

}  // namespace
}  // namespace md
