/*
 * Runs `http_proxy` calls through a backend against a loopback server and checks what status,
 * headers, body or error text comes back. Each route plays one kind of reply: an echo, an error
 * status, an oversized header, another charset, a body of a chosen size or an event stream. The
 * fixture registers the routes and starts the server before each test. The stream route writes
 * what the test has put in `pieces`, so a test that needs content there fills it before its call.
 * Limits and time windows are set through scoped settings at the top of a test.
 */
#include <gtest/gtest.h>

#include "http_test_peers.h"
#include "shell/settings.h"
#include "support/dispatch_support.h"

namespace md {
namespace {

using namespace std::chrono_literals;

class HttpProxy : public ::testing::Test {
 protected:
  void SetUp() override {
    server.http().Post("/echo", [](const httplib::Request& q, httplib::Response& r) {
      r.set_content(q.method + " " + q.body, "text/plain");
    });
    server.http().Put("/echo", [](const httplib::Request& q, httplib::Response& r) {
      r.set_content(q.method + " " + q.body, "text/plain");
    });
    server.http().Get("/denied", [](const httplib::Request&, httplib::Response& r) {
      r.status = 401;
      r.set_header("X-Plain", "visible");
      // The value holds two bytes outside ASCII; the test expects this header to be left out of
      // the answer while X-Plain stays.
      r.set_header("X-High", "caf\xC3\xA9");
      r.set_content(R"({"error":"invalid_token"})", "application/json");
    });
    server.http().Get("/huge-header", [](const httplib::Request&, httplib::Response& r) {
      // That is 1,048,576 bytes, about ten times the limit of 102400 named in the expected error.
      r.set_header("X-Huge", std::string(1 << 20, 'h'));
      r.set_content("{}", "application/json");
    });
    server.http().Get("/latin1", [](const httplib::Request&, httplib::Response& r) {
      // The single byte E9 is é in ISO-8859-1 but no valid UTF-8, so the expected C3 A9 shows that
      // the body is converted by its charset.
      r.set_content("caf\xE9", "text/plain; charset=ISO-8859-1");
    });
    server.http().Get("/stream", [this](const httplib::Request&, httplib::Response& r) {
      r.set_chunked_content_provider("text/event-stream", [this](std::size_t, httplib::DataSink& sink) {
        for (const auto& piece : pieces) {
          if (!sink.write(piece.data(), piece.size())) return false;
          // The pause parts the writes, so that the pieces tend to reach the client as separate
          // chunks.
          server.pause(20ms);
        }
        // Then only keep-alive comments, until the client leaves or the server stops.
        while (server.pause(50ms)) {
          if (!sink.write(": ping\n\n", 8)) return false;
        }
        // `sink.done()` is not called on this route, so the stream has no regular end and the
        // proxy must decide by itself when to stop reading.
        return false;
      });
    });
    server.http().Get("/big", [](const httplib::Request& q, httplib::Response& r) {
      r.set_content(std::string(std::stoul(q.get_param_value("n")), 'x'), "text/plain");
    });
    server.http().Get("/big-chunked", [](const httplib::Request&, httplib::Response& r) {
      r.set_chunked_content_provider("text/plain", [](std::size_t, httplib::DataSink& sink) {
        // Twenty pieces make 2000 bytes. A chunked reply has no Content-Length, so a limit of 1000
        // can only be noticed while reading.
        const std::string piece(100, 'x');
        for (int i = 0; i < 20; ++i) {
          if (!sink.write(piece.data(), piece.size())) return false;
        }
        sink.done();
        return true;
      });
    });
    server.start();
  }

  // A failed call is recorded and gives a null JSON, and the test runs on: comparisons with its
  // fields then fail as well, while a `get<std::string>()` on one throws.
  json proxy(json args) {
    auto answer = backend.call("http_proxy", std::move(args), 20s);
    EXPECT_TRUE(answer.ok) << answer.text;
    return answer.ok ? answer.value() : json();
  }

  test::LoopbackServer server;
  test::Backend backend;
  // Each element is one write of "/stream". Left empty, the stream consists of keep-alive comments
  // alone.
  std::vector<std::string> pieces;
};

TEST_F(HttpProxy, ForwardsTheRequestAndAnswersAnyStatus) {
  auto posted = proxy({{"url", server.url("/echo")}, {"method", "post"}, {"body", "hello"}});
  EXPECT_EQ(posted["status"], 200);
  EXPECT_EQ(posted["body"], "POST hello");
  EXPECT_EQ(server.requests().back().header_count("Content-Type"), 0u);  // nothing added

  auto put = proxy({{"url", server.url("/echo")}, {"method", "PUT"}, {"headers", {{"Content-Type", "text/x"}}},
                    {"body", "b"}});
  EXPECT_EQ(put["body"], "PUT b");
  EXPECT_EQ(server.requests().back().header("Content-Type"), "text/x");

  // Null headers and a null body are accepted, and a 401 is an answer with its status, not a
  // failed call. Header names come back in lower case.
  auto denied = proxy({{"url", server.url("/denied")}, {"method", "GET"}, {"headers", nullptr}, {"body", nullptr}});
  EXPECT_EQ(denied["status"], 401);
  EXPECT_EQ(denied["body"], R"({"error":"invalid_token"})");
  EXPECT_EQ(denied["headers"]["x-plain"], "visible");
  EXPECT_FALSE(denied["headers"].contains("x-high"));
  EXPECT_EQ(denied["headers"]["content-type"], "application/json");

  auto latin1 = proxy({{"url", server.url("/latin1")}, {"method", "GET"}});
  EXPECT_EQ(latin1["body"], "caf\xC3\xA9");
}

// A bad method, header name or header value must fail before anything is sent, which the request
// count at the end shows. The value with a line break would otherwise add a header X-B of its own.
TEST_F(HttpProxy, Failures) {
  struct Case {
    json args;
    std::string error_start;
  };
  const std::vector<Case> cases = {
      {{{"url", server.url("/echo")}, {"method", "trace"}}, "Unsupported HTTP method: trace"},
      {{{"url", server.url("/echo")}, {"method", "POST"}, {"headers", {{"X Bad", "1"}}}},
       "HTTP request failed: Invalid HTTP header name \"X Bad\""},
      {{{"url", server.url("/echo")}, {"method", "POST"}, {"headers", {{"X-A", "1\r\nX-B: 2"}}}},
       "HTTP request failed: Invalid HTTP header value for \"X-A\""},
      {{{"url", "http://127.0.0.1:1/"}, {"method", "GET"}}, "HTTP request failed: "},
      {{{"url", server.url("/huge-header")}, {"method", "GET"}},
       "HTTP request failed: Response header exceeds 102400 bytes"},
  };
  for (const auto& c : cases) {
    auto answer = backend.call("http_proxy", c.args, 20s);
    EXPECT_FALSE(answer.ok) << c.args.dump();
    // Only the start is compared, since the refused connection's case gives no more than the
    // common prefix.
    EXPECT_EQ(answer.text.rfind(c.error_start, 0), 0u) << answer.text;
  }
  EXPECT_EQ(server.requests().size(), 1u);  // only the one with the huge header in its answer
}

TEST_F(HttpProxy, AnEventStreamIsReadUntilAJsonRpcReplyAppears) {
  // The window of 60 s is longer than the 20 s `proxy` waits, so the call can only succeed if the
  // reply itself ends the reading.
  test::ScopedSetting window("HTTP_PROXY_SSE_WINDOW_MS", "60000");
  pieces = {"event: message\ndata: {\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{}}\n\n"};
  auto early = proxy({{"url", server.url("/stream")}, {"method", "GET"}});
  EXPECT_EQ(early["status"], 200);
  // Equality also means that reading stopped before the first ping, due about 70 ms after the
  // piece (20 and then 50).
  EXPECT_EQ(early["body"], pieces[0]);

  // The two words may come in different events; a character split between chunks stays whole.
  pieces = {"data: {\"jsonrpc\":\"2.0\",\"method\":\"caf\xC3", "\xA9\"}\n\n", "data: {\"error\":{}}\n\n"};
  auto later = proxy({{"url", server.url("/stream")}, {"method", "GET"}});
  // The first event has "jsonrpc" but neither a result nor an error, so reading must go on to the
  // third piece. The é is split as C3 at the end of the first piece and A9 at the start of the
  // second.
  EXPECT_EQ(later["body"], pieces[0] + pieces[1] + pieces[2]);
}

TEST_F(HttpProxy, AKeepAliveStreamEndsAtItsWindow) {
  test::ScopedSetting window("HTTP_PROXY_SSE_WINDOW_MS", "300");
  auto kept = proxy({{"url", server.url("/stream")}, {"method", "GET"}});
  EXPECT_EQ(kept["status"], 200);
  std::string body = kept["body"];
  // How many pings fit into 300 ms depends on timing, so only the first is checked. Reaching the
  // window is a success with what was read so far.
  EXPECT_EQ(body.rfind(": ping\n\n", 0), 0u) << body;
  EXPECT_EQ(body.find("jsonrpc"), std::string::npos);
}

TEST_F(HttpProxy, BodiesLongerThanTheLimitFail) {
  test::ScopedSetting limit("HTTP_MAX_BODY_BYTES", "1000");
  // The limit is inclusive: 1000 bytes pass, and 1001 fail below.
  EXPECT_EQ(proxy({{"url", server.url("/big?n=1000")}, {"method", "GET"}})["body"].get<std::string>().size(), 1000u);
  // These 2006 bytes have no blank line, so the limit must apply to an event that has not ended.
  pieces = {"data: " + std::string(2000, 'x')};
  struct Case {
    std::string path;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"/big?n=1001", "Failed to read response body: Response body exceeds 1000 bytes"},
      {"/big-chunked", "Failed to read response body: Response body exceeds 1000 bytes"},
      {"/stream", "Failed to read SSE stream: Response body exceeds 1000 bytes"},
  };
  for (const auto& c : cases) {
    auto answer = backend.call("http_proxy", {{"url", server.url(c.path)}, {"method", "GET"}}, 20s);
    EXPECT_FALSE(answer.ok) << c.path;
    EXPECT_EQ(answer.text, c.error) << c.path;
  }
}

}  // namespace
}  // namespace md
