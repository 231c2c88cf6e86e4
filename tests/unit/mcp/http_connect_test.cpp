/*
 * Connects to loopback servers inside the test process and checks both ends: the answer the caller
 * gets and the requests the server recorded. A connect first POSTs initialize to the given URL.
 * When that brings no usable reply, it opens an event stream with GET on the same URL, waits there
 * for an endpoint event and posts initialize to that endpoint. Peers are scripted before the call,
 * and their recorded requests are read after it. When both attempts fail, one error text carries
 * both causes, joined by "; ". Endpoint resolution is tested on its own, without a server.
 */
#include <gtest/gtest.h>

#include "http_test_peers.h"
#include "mcp/http_endpoint.h"
#include "support/dispatch_support.h"

namespace md {
namespace {

using namespace std::chrono_literals;

// Compared byte for byte with what was sent, so the sorted member names and the missing spaces are
// part of the expectation. The id 1 is the one a reply to initialize has to carry.
const std::string kInitializeBody =
    R"({"id":1,"jsonrpc":"2.0","method":"initialize","params":{"capabilities":{"prompts":{},"resources":{},)"
    R"("tools":{}},"clientInfo":{"name":"Marrowdesk","version":"1.0.0"},"protocolVersion":"2024-11-05"}})";
const std::string kInitializedBody = R"({"jsonrpc":"2.0","method":"notifications/initialized","params":{}})";
// The two replies differ in their result on purpose: serverInfo can only have come from the
// streamable answer, echo only from the event stream peer, so the result shows which path
// delivered it.
const json kStreamableReply = {{"jsonrpc", "2.0"}, {"id", 1}, {"result", {{"serverInfo", {{"name", "fixture"}}}}}};
const json kSseReply = {{"jsonrpc", "2.0"}, {"id", 1}, {"result", {{"echo", "initialize"}}}};

// Without headers the command still gets a headers member, holding null.
test::Answer connect(test::Backend& backend, const std::string& url, json headers = nullptr) {
  return backend.call("mcp_connect_http", {{"url", url}, {"headers", headers}}, 30s);
}

// The first three values after the name script the server's answer to the first POST; transport is
// the name that connect must then report.
struct StreamableCase {
  const char* name;
  int status;
  std::string content_type;
  std::string body;
  std::string transport;
};

TEST(HttpConnect, TriesStreamableHttpFirstAndFallsBackToTheEventStream) {
  const std::string notification = R"({"jsonrpc":"2.0","method":"notifications/message","params":{}})";
  // A media type parameter such as charset is tolerated, but the type is matched by case:
  // APPLICATION/JSON falls back although its body is a valid reply. An event stream counts as
  // streamable only if it brings the reply; one that ends after a notification falls back like an
  // error status does.
  const std::vector<StreamableCase> cases = {
      {"json", 200, "application/json", kStreamableReply.dump(), "streamable"},
      {"json with a parameter", 200, "application/json; charset=utf-8", kStreamableReply.dump(), "streamable"},
      {"event stream", 200, "text/event-stream",
       "data: " + notification + "\n\nevent: message\ndata: " + kStreamableReply.dump() + "\n\n", "streamable-sse"},
      {"capital letters", 200, "APPLICATION/JSON", kStreamableReply.dump(), "sse"},
      {"plain text", 200, "text/plain", "hello", "sse"},
      {"accepted", 202, "", "", "sse"},
      {"not found", 404, "text/html", "<html></html>", "sse"},
      {"method not allowed", 405, "text/plain", "no", "sse"},
      {"a stream without a reply", 200, "text/event-stream", "data: " + notification + "\n\n", "sse"},
  };
  for (const auto& c : cases) {
    test::EventStreamPeer::Options options;
    // Adds a POST handler on the path where the peer serves its event stream by GET, so one URL
    // can answer both attempts. Capturing c by reference holds because the cases outlive the peer
    // made in each turn.
    options.extra_routes = [&c](httplib::Server& http) {
      http.Post("/sse", [&c](const httplib::Request& q, httplib::Response& r) {
        r.status = c.status;
        r.set_header("Mcp-Session-Id", "sess-1");
        // The 202 case has neither body nor type. Skipping set_content leaves the Content-Type
        // header out, where calling it would send an empty one.
        if (!c.body.empty() || !c.content_type.empty()) r.set_content(c.body, c.content_type.c_str());
        (void)q;
      });
    };
    test::EventStreamPeer peer(options);
    test::Backend backend;
    auto answer = connect(backend, peer.url(), {{"Authorization", "Bearer t"}});
    ASSERT_TRUE(answer.ok) << c.name << ": " << answer.text;
    json result = answer.value();
    EXPECT_EQ(result["transport"], c.transport) << c.name;
    std::string id = result["connectionId"];
    // 5 characters of prefix plus 36 more make 41. The id is checked by its shape, as the test
    // cannot know its value.
    EXPECT_EQ(id.size(), 41u);
    EXPECT_EQ(id.rfind("http_", 0), 0u);

    // The first POST is the streamable attempt in the fallback cases too, so these checks hold
    // whichever transport wins.
    auto first = peer.server.requests_to("POST", "/sse").at(0);
    EXPECT_EQ(first.body, kInitializeBody) << c.name;
    EXPECT_EQ(first.header("Content-Type"), "application/json");
    EXPECT_EQ(first.header("Accept"), "application/json, text/event-stream");
    EXPECT_EQ(first.header("Authorization"), "Bearer t");
    if (c.transport == "sse") {
      EXPECT_EQ(result["result"], kSseReply) << c.name;
      // Entry 0 is initialize and entry 1 the initialized notification. The wait allows for a
      // notification that reaches the peer after connect has answered.
      ASSERT_TRUE(peer.wait_for_posted(2));
      EXPECT_EQ(peer.posted().at(1), json::parse(kInitializedBody));
      auto init = peer.server.requests_to("POST", "/message").at(0);
      EXPECT_EQ(init.body, kInitializeBody);
      // Replies to these posts come over the open GET stream, so the post must not offer the two
      // reply types of the streamable attempt. The caller's own headers still have to go with it.
      EXPECT_NE(init.header("Accept"), "application/json, text/event-stream");
      EXPECT_EQ(init.header("Authorization"), "Bearer t");
    } else {
      EXPECT_EQ(result["result"], kStreamableReply) << c.name;
      // The server learns that the client is ready.
      ASSERT_TRUE(peer.server.wait_for_requests("POST", "/sse", 2));
      // The session id set on the reply to initialize must come back on the very next request. The
      // absence of a GET then shows that the fallback was not started as well.
      auto initialized = peer.server.requests_to("POST", "/sse").at(1);
      EXPECT_EQ(initialized.body, kInitializedBody);
      EXPECT_EQ(initialized.header("Mcp-Session-Id"), "sess-1");
      EXPECT_TRUE(peer.server.requests_to("GET", "/sse").empty()) << c.name;
    }
  }
}

TEST(HttpConnect, EventStreamTransportFailures) {
  test::LoopbackServer missing;
  missing.http().Get("/mcp", [](const httplib::Request&, httplib::Response& r) {
    r.status = 404;
    r.set_content("<html>gone</html>", "text/html");
  });
  missing.start();
  // Only the silent peer runs into this limit; the other cases end as soon as their GET fails or
  // their stream closes. The setting has to be in place before the connect starts.
  test::ScopedSetting endpoint_wait("SSE_ENDPOINT_TIMEOUT_MS", "300");
  test::EventStreamPeer::Options silent_options;
  // The stream opens but the endpoint event is withheld, which leaves the timeout as the only way
  // for the wait to end.
  silent_options.send_endpoint = false;
  test::EventStreamPeer silent(silent_options);

  struct Case {
    std::string url;
    std::string error;  // after the streamable attempt's cause
  };
  // Two texts stop after "GET request failed: " because the cause that follows is not pinned here.
  // A string that is no URL is not turned away up front: it goes through both attempts and reports
  // both.
  const std::vector<Case> cases = {
      {missing.url("/mcp"), "SSE connection closed before sending endpoint: stream status=404 Not Found, Stream ended"},
      {"http://127.0.0.1:1/mcp", "SSE connection closed before sending endpoint: GET request failed: "},
      {"not a url", "SSE connection closed before sending endpoint: GET request failed: "},
      {silent.url(), "Timeout waiting for SSE endpoint event. Server may not support SSE transport."},
  };
  for (const auto& c : cases) {
    test::Backend backend;
    auto answer = connect(backend, c.url);
    EXPECT_FALSE(answer.ok) << c.url;
    EXPECT_EQ(answer.text.rfind("Streamable ", 0), 0u) << answer.text;
    // The leading "; " ties the text to the second half of the message, behind the streamable
    // cause checked just above.
    EXPECT_NE(answer.text.find("; " + c.error), std::string::npos) << answer.text;
    // A failed connect must leave no entry behind, or callers could find a connection that has no
    // transport.
    EXPECT_EQ(backend.states.get<HttpMcpConnectionState>().connections.with([](auto& m) { return m.size(); }), 0u);
  }
  // The failed connect stopped the reader it had started.
  EXPECT_TRUE(silent.wait_client_gone());
}

// Each handler is registered for POST and GET alike, so both attempts meet the same trouble and
// the whole error text can be compared, not just its beginning.
TEST(HttpConnect, WhenBothTransportsFailTheErrorNamesBothCauses) {
  test::LoopbackServer server;
  auto unauthorized = [](const httplib::Request&, httplib::Response& r) {
    r.status = 401;
    r.set_content(R"({"error":"unauthorized"})", "application/json");
  };
  server.http().Post("/locked", unauthorized);
  server.http().Get("/locked", unauthorized);
  const std::string metadata = "http://127.0.0.1:9/.well-known/oauth-protected-resource/challenge";
  auto challenge = [&metadata](const httplib::Request&, httplib::Response& r) {
    r.status = 401;
    r.set_header("WWW-Authenticate", R"(Bearer error="invalid_token", resource_metadata=")" + metadata + "\"");
    r.set_content(R"({"error":"invalid_token"})", "application/json");
  };
  server.http().Post("/challenge", challenge);
  server.http().Get("/challenge", challenge);
  // The redirect points at itself, so the client's own limit has to end it. A client may turn a
  // redirected POST into a GET; the second route keeps that one in the loop too.
  auto loop = [](const httplib::Request&, httplib::Response& r) {
    r.status = 302;
    r.set_header("Location", "/loop");
  };
  server.http().Post("/loop", loop);
  server.http().Get("/loop", loop);
  // 1 << 20 is 1,048,576 bytes, far above the 102400 named in the expected error.
  auto huge_header = [](const httplib::Request&, httplib::Response& r) {
    r.set_header("X-Huge", std::string(1 << 20, 'h'));
    r.set_content("{}", "application/json");
  };
  server.http().Post("/huge-header", huge_header);
  server.http().Get("/huge-header", huge_header);
  server.start();
  const std::string closed = "SSE connection closed before sending endpoint: ";
  struct Case {
    std::string url;
    json headers;
    std::string error;
  };
  const std::string too_many = "Too many redirects (more than 10)";
  const std::string too_large = "Request headers are too large to send";
  const std::string huge_reply_header = "Response header exceeds 102400 bytes";
  // The locked path appears twice: with plain headers it yields the server's 401, with a header of
  // 1 MiB the request fails before there is a status to report. The resource metadata is expected
  // in the streamable half alone, although the GET is refused with the same challenge.
  const std::vector<Case> cases = {
      {server.url("/locked"), nullptr,
       "Streamable HTTP returned status=401, ct=application/json; " + closed + "stream status=401 Unauthorized, Stream ended"},
      // A refusal that names its resource metadata passes it on.
      {server.url("/challenge"), nullptr,
       "Streamable HTTP returned status=401, ct=application/json, resource_metadata=\"" + metadata + "\"; " + closed +
           "stream status=401 Unauthorized, Stream ended"},
      {server.url("/loop"), nullptr,
       "Streamable POST failed: " + too_many + "; " + closed + "GET request failed: " + too_many},
      {server.url("/locked"), {{"X-Big", std::string(1 << 20, 'a')}},
       "Streamable POST failed: " + too_large + "; " + closed + "GET request failed: " + too_large},
      {server.url("/huge-header"), nullptr,
       "Streamable POST failed: " + huge_reply_header + "; " + closed + "GET request failed: " + huge_reply_header},
  };
  for (const auto& c : cases) {
    test::Backend backend;
    auto answer = connect(backend, c.url, c.headers);
    EXPECT_FALSE(answer.ok);
    // For the loop the full text is "Streamable POST failed: Too many redirects (more than 10);
    // SSE connection closed before sending endpoint: GET request failed: Too many redirects (more
    // than 10)".
    EXPECT_EQ(answer.text, c.error);
  }
}

TEST(HttpConnect, TheInitializedNotificationIsDoneOnceItsStatusLineHasCome) {
  // The request limit of 120 s lies far beyond the 20 s given to the call. A connect that waited
  // for the end of the notification's body would therefore miss the 20 s.
  test::ScopedSetting request_limit("HTTP_REQUEST_TIMEOUT_MS", "120000");
  test::LoopbackServer server;
  server.http().Post("/mcp", [&](const httplib::Request& q, httplib::Response& r) {
    // The search includes both quotes, so it matches the method initialize but not
    // notifications/initialized, which has other characters around the word.
    if (q.body.find("\"initialize\"") != std::string::npos) {
      r.set_content(kStreamableReply.dump(), "application/json");
      return;
    }
    // The notification is answered with a stream that stays open.
    r.set_chunked_content_provider("text/event-stream", [&](std::size_t, httplib::DataSink& sink) {
      while (server.pause(50ms)) {
        // A line starting with a colon is a comment in an event stream: it keeps bytes flowing
        // without completing an event. A failed write means the client has gone, and returning
        // false ends the stream.
        if (!sink.write(":\n\n", 3)) return false;
      }
      return false;
    });
  });
  server.start();
  test::Backend backend;
  auto answer = backend.call("mcp_connect_http", {{"url", server.url("/mcp")}}, 20s);
  EXPECT_TRUE(answer.ok) << answer.text;
}

TEST(HttpConnect, TheEventStreamReplyToInitializeIsTheOneWithItsId) {
  test::EventStreamPeer::Options options;
  options.line_end = "\r\n";  // as servers on common Python libraries write it
  test::EventStreamPeer peer(options);
  // Posts other than initialize get no messages back. The client's own answers have no method, so
  // they read as "" here and cannot set off another round.
  peer.respond = [](const json& posted) -> std::vector<json> {
    if (posted.value("method", "") != "initialize") return {};
    // The true reply comes last, behind three decoys. The hardest is the third: it has the id 1 of
    // initialize, but its method makes it a request from the server, so it must be answered and
    // not taken as the reply.
    return {{{"jsonrpc", "2.0"}, {"method", "notifications/tools/list_changed"}},
            {{"jsonrpc", "2.0"}, {"id", "srv-1"}, {"method", "ping"}},
            {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "sampling/createMessage"}, {"params", json::object()}},
            kSseReply};
  };
  // The initialized notification failing does not fail the connect.
  peer.status = [](const json& posted) { return posted.contains("id") ? 202 : 500; };
  test::Backend backend;
  auto answer = connect(backend, peer.url());
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(answer.value()["transport"], "sse");
  EXPECT_EQ(answer.value()["result"], kSseReply);

  // The server's requests got the studio's answers, posted to the endpoint.
  ASSERT_TRUE(peer.wait_for_posted(4));
  // The four posts are initialize, the initialized notification and two answers. Answers are
  // picked out by having no method, and they are expected in the order of the server's requests.
  std::vector<json> answers;
  for (const json& p : peer.posted()) {
    if (!p.contains("method")) answers.push_back(p);
  }
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0], json({{"jsonrpc", "2.0"}, {"id", "srv-1"}, {"result", json::object()}}));
  EXPECT_EQ(answers[1]["id"], 1);
  // -32601 is the JSON-RPC code for an unknown method: ping is served with an empty result,
  // sampling is refused.
  EXPECT_EQ(answers[1]["error"]["code"], -32601);
}

TEST(HttpConnect, HeadersAreCheckedBeforeAnythingIsSent) {
  test::EventStreamPeer peer;
  test::Backend backend;
  // Sent as it stands, the line break in this value would begin a second header line. The error
  // may name the header but must not repeat the value.
  auto bad_value = connect(backend, peer.url(), {{"X-Key", "a\r\nX-Injected: 1"}});
  EXPECT_FALSE(bad_value.ok);
  EXPECT_EQ(bad_value.text.rfind("Invalid HTTP header value for \"X-Key\"", 0), 0u) << bad_value.text;
  EXPECT_EQ(bad_value.text.find("Injected"), std::string::npos);
  auto bad_name = connect(backend, peer.url(), {{"X Key", "a"}});
  EXPECT_EQ(bad_name.text, "Invalid HTTP header name \"X Key\"");
  // Both calls must fail before the first POST, so the peer has recorded no request of either
  // transport.
  EXPECT_TRUE(peer.server.requests().empty());
}

TEST(HttpConnect, LogLinesShowUrlsWithoutTheirQuery) {
  test::EventStreamPeer peer;
  test::Backend backend;
  testing::internal::CaptureStdout();
  auto answer = connect(backend, peer.url() + "?key=secret");
  ASSERT_TRUE(answer.ok) << answer.text;
  // Disconnecting before the capture ends puts its log lines under the same check for the query.
  backend.call("mcp_http_disconnect", {{"connectionId", answer.value()["connectionId"]}});
  std::string out = testing::internal::GetCapturedStdout();
  // The line end right after the URL proves that nothing follows it; a query left in place would
  // break the match. The endpoint lines below are checked the same way for the session id in the
  // endpoint's query.
  EXPECT_NE(out.find("[MCP HTTP] Trying SSE transport for " + peer.url() + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("[MCP HTTP] SSE endpoint resolved: " + peer.server.url("/message") + "\n"), std::string::npos);
  EXPECT_NE(out.find("[MCP SSE] Connected to SSE stream, status=200 OK\n"), std::string::npos);
  EXPECT_NE(out.find("[MCP SSE] Event: type=endpoint, data=/message\n"), std::string::npos);
  EXPECT_EQ(out.find("secret"), std::string::npos);
  EXPECT_EQ(out.find("sessionId"), std::string::npos);
}

TEST(HttpConnect, EndpointResolution) {
  // The base has a query and a fragment so that the cases show when each is dropped.
  const std::string base = "http://127.0.0.1:9/a/sse?x=1#top";
  struct Case {
    std::string endpoint;
    std::string resolved;
  };
  // "messages" replaces the last segment of /a/sse, "../up" climbs from /a/ to the root, and a
  // bare query keeps the path. An empty reference keeps path and query but loses the fragment.
  // "http" comes back untouched as if it were absolute, while "htt", one letter shorter, is
  // resolved as a relative path.
  const std::vector<Case> cases = {
      {"/messages?sessionId=7", "http://127.0.0.1:9/messages?sessionId=7"},
      {"messages", "http://127.0.0.1:9/a/messages"},
      {"../up", "http://127.0.0.1:9/up"},
      {"?sessionId=7", "http://127.0.0.1:9/a/sse?sessionId=7"},
      {"", "http://127.0.0.1:9/a/sse?x=1"},
      {"https://other.example/m", "https://other.example/m"},
      {"http", "http"},
      {"htt", "http://127.0.0.1:9/a/htt"},
  };
  for (const auto& c : cases) {
    auto resolved = mcp::resolve_endpoint(base, c.endpoint);
    ASSERT_TRUE(resolved.ok()) << c.endpoint << ": " << resolved.error();
    EXPECT_EQ(*resolved, c.resolved) << c.endpoint;
  }
  EXPECT_EQ(mcp::resolve_endpoint("http://127.0.0.1:9", "/m").value(), "http://127.0.0.1:9/m");
  auto bad_base = mcp::resolve_endpoint("no base", "/m");
  EXPECT_EQ(bad_base.error().rfind("Invalid base URL: ", 0), 0u);
  auto bad_reference = mcp::resolve_endpoint(base, "/a b");
  EXPECT_EQ(bad_reference.error().rfind("Failed to resolve endpoint URL: ", 0), 0u);
}

}  // namespace
}  // namespace md
