/*
 * Runs the HTTP client against loopback servers in the same process. The tests cover piecewise
 * reading, text split inside a character, cancelling, refused requests, redirects and time limits.
 * HeldReply gives several of them a response that stops halfway until the test lets it go on, so
 * the order of events does not depend on timing. Windows that should succeed are scaled
 * generously, while those meant to run out are short.
 */
#include <gtest/gtest.h>

#include <future>

#include "http_test_peers.h"
#include "mcp/http_client.h"
#include "support/test_support.h"

namespace md::mcp {
namespace {

using namespace std::chrono_literals;

// Building can fail, so it is checked before the client is moved out of the result.
HttpClient client(HttpClientOptions options = {}) {
  auto built = HttpClient::build(options);
  EXPECT_TRUE(built.ok());
  return std::move(built.value());
}

// A server whose /held reply sends its headers and the first piece of the body, then waits until
// the test releases the rest.
struct HeldReply {
  test::LoopbackServer server;
  std::promise<void> release;
  // Must be declared after `release`, since members are initialized in that order and this one
  // takes its future from it.
  std::shared_future<void> released = release.get_future().share();
  std::string first;
  std::string second;

  HeldReply(std::string first_piece, std::string second_piece)
      : first(std::move(first_piece)), second(std::move(second_piece)) {
    server.http().Get("/held", [this](const httplib::Request&, httplib::Response& response) {
      response.set_header("X-Marker", "here");
      response.set_chunked_content_provider("text/plain", [this](std::size_t, httplib::DataSink& sink) {
        sink.write(first.data(), first.size());
        // Waits in short steps rather than without end, so that a server being stopped is noticed
        // and the handler can give up.
        while (released.wait_for(50ms) != std::future_status::ready) {
          if (server.stopping()) return false;
        }
        sink.write(second.data(), second.size());
        sink.done();
        return true;
      });
    });
    server.start();
  }
  // The test may have released the reply already. A second set_value then throws, and an exception
  // must not leave a destructor. A test that ended early gets its handler released here.
  ~HeldReply() {
    try {
      release.set_value();
    } catch (const std::future_error&) {
    }
    server.stop();  // before the members its handler uses go
  }
};

TEST(HttpClient, StatusAndHeadersArriveBeforeTheBodyAndTheBodyComesInPieces) {
  HeldReply held("first ", "second");
  auto c = client();
  // Send returns while the body is still held back, which shows that it waits only for the
  // headers.
  auto response = c.send({"GET", held.server.url("/held"), {}, std::nullopt});
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(response->status(), 200);
  EXPECT_EQ(response->header("x-marker"), "here");

  auto first = response->next_chunk(Clock::now() + test::scaled(10s));
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first->bytes, "first ");
  // A window that runs out is a successful result of its own kind, not an error, and the response
  // can still be read afterwards.
  auto waiting = response->next_chunk(Clock::now() + 50ms);
  ASSERT_TRUE(waiting.ok());
  EXPECT_EQ(waiting->kind, BodyChunk::Kind::timed_out);

  held.release.set_value();
  // Only the rest comes back, as the first piece was already taken.
  EXPECT_EQ(response->read_all().value(), "second");
}

TEST(HttpClient, ACharacterSplitBetweenChunksArrivesWhole) {
  // The first piece ends after C3, the first of the two bytes of an accented e; A9 opens the
  // second piece.
  HeldReply held("caf\xC3", "\xA9 \xE2\x82\xAC");
  auto c = client();
  auto response = c.send({"GET", held.server.url("/held"), {}, std::nullopt});
  ASSERT_TRUE(response.ok());
  auto first = response->next_text(Clock::now() + test::scaled(10s));
  ASSERT_TRUE(first.ok());
  // The lone C3 is held back and put in front of the next text, which therefore starts with C3 A9.
  EXPECT_EQ(first->bytes, "caf");
  held.release.set_value();
  auto second = response->next_text(Clock::now() + test::scaled(10s));
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second->bytes, "\xC3\xA9 \xE2\x82\xAC");
}

TEST(HttpClient, CancellingStopsAWaitPromptly) {
  HeldReply held("first", "second");
  auto c = client();
  CancelSignal cancel;
  auto response = c.send({"GET", held.server.url("/held"), {}, std::nullopt}, cancel);
  ASSERT_TRUE(response.ok());
  ASSERT_TRUE(response->next_chunk(Clock::now() + test::scaled(10s)).ok());
  // With no deadline and the server holding the rest, only the cancel signal can end this read. It
  // may come before or during the wait, and both must end in an error.
  auto waiting = std::async(std::launch::async, [&] { return response->next_chunk(Clock::time_point::max()); });
  cancel.cancel();
  ASSERT_EQ(waiting.wait_for(test::scaled(10s)), std::future_status::ready);
  auto result = waiting.get();
  EXPECT_FALSE(result.ok());
}

// Names, values and addresses are checked before anything is sent. A line break let through would
// allow a value to add a header of its own.
TEST(HttpClient, RefusedRequestsSendNothing) {
  test::LoopbackServer server;
  server.http().Get("/", [](const httplib::Request&, httplib::Response& r) { r.set_content("ok", "text/plain"); });
  server.start();
  struct Refused {
    const char* name;
    HttpRequest request;
    std::string error_part;
  };
  // The value with a NUL is given its length of 3, because a string made from the bare literal
  // would stop at \"v\".
  const std::vector<Refused> cases = {
      {"space in a name", {"GET", server.url("/"), {{"X Bad", "v"}}, {}}, "Invalid HTTP header name \"X Bad\""},
      {"empty name", {"GET", server.url("/"), {{"", "v"}}, {}}, "Invalid HTTP header name \"\""},
      {"colon in a name", {"GET", server.url("/"), {{"X:Y", "v"}}, {}}, "Invalid HTTP header name"},
      {"LF in a value", {"GET", server.url("/"), {{"X-A", "v\nX-Injected: 1"}}, {}}, "CR or LF"},
      {"CR in a value", {"GET", server.url("/"), {{"X-A", "v\r"}}, {}}, "CR or LF"},
      {"NUL in a value", {"GET", server.url("/"), {{"X-A", std::string("v\0w", 3)}}, {}}, "control characters"},
      {"another protocol", {"GET", "file:///etc/hostname", {}, {}}, ""},
      {"no URL", {"GET", "not a url", {}, {}}, ""},
      {"CR LF in the URL", {"GET", server.url("/a\r\nX-Injected: 1"), {}, {}}, ""},
  };
  auto c = client();
  for (const auto& r : cases) {
    auto response = c.send(r.request);
    ASSERT_FALSE(response.ok()) << r.name;
    EXPECT_NE(response.error().find(r.error_part), std::string::npos) << r.name << ": " << response.error();
  }
  // One check after the loop covers all rows: the server must not have seen a single request.
  EXPECT_TRUE(server.requests().empty());
}

TEST(HttpClient, FollowsRedirectsAndKeepsItsTimeLimit) {
  test::LoopbackServer server;
  server.http().Get("/old", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/new"); });
  server.http().Get("/new", [](const httplib::Request&, httplib::Response& r) { r.set_content("moved", "text/plain"); });
  // Sends nothing while the server runs, so the client's own limit has to end the request.
  server.http().Get("/silent", [&](const httplib::Request&, httplib::Response& r) {
    while (server.pause(50ms)) {
    }
    r.set_content("late", "text/plain");
  });
  server.start();

  auto c = client();
  auto moved = c.send({"GET", server.url("/old"), {}, std::nullopt});
  ASSERT_TRUE(moved.ok());
  EXPECT_EQ(moved->status(), 200);
  EXPECT_EQ(moved->read_all().value(), "moved");

  HttpClientOptions limited;
  // The limit covers the wait for the headers as well: the silent server never gets as far as a
  // body, and send itself fails.
  limited.total_timeout = 200ms;
  auto silent = client(limited).send({"GET", server.url("/silent"), {}, std::nullopt});
  EXPECT_FALSE(silent.ok());
}

// Guards against a reader that looks at its deadline only when no data is waiting; with an endless
// body such a reader would not stop.
TEST(HttpClient, AReadWindowEndsWhileDataKeepsArriving) {
  test::LoopbackServer server;
  server.http().Get("/flood", [&](const httplib::Request&, httplib::Response& r) {
    r.set_chunked_content_provider("text/plain", [&](std::size_t, httplib::DataSink& sink) {
      // Pieces of 64 KiB follow one another without a pause until the server stops or the client's
      // side closes.
      const std::string piece(65536, 'x');
      while (!server.stopping()) {
        if (!sink.write(piece.data(), piece.size())) return false;
      }
      return false;
    });
  });
  server.start();
  auto c = client();
  auto response = c.send({"GET", server.url("/flood"), {}, std::nullopt});
  ASSERT_TRUE(response.ok()) << response.error();
  // Data at hand does not outlast a window that has passed.
  auto late = response->next_chunk(Clock::now() - 1ms);
  ASSERT_TRUE(late.ok());
  EXPECT_EQ(late->kind, BodyChunk::Kind::timed_out);

  auto reading = std::async(std::launch::async, [&] {
    // The deadline is fixed once, outside the loop. Setting it anew for each chunk would push it
    // ahead as long as data came.
    auto deadline = Clock::now() + 200ms;
    while (true) {
      auto chunk = response->next_chunk(deadline);
      // An error or the end of the body leaves the loop too; the checks below accept only the
      // timeout.
      if (!chunk || chunk->kind != BodyChunk::Kind::data) return chunk;
    }
  });
  // The read runs on its own thread so that a missed deadline is reported as a failure here.
  ASSERT_EQ(reading.wait_for(test::scaled(20s)), std::future_status::ready);
  auto ended = reading.get();
  ASSERT_TRUE(ended.ok());
  EXPECT_EQ(ended->kind, BodyChunk::Kind::timed_out);
}

// Printable ASCII, space and tab pass unchanged. A byte above 7E, such as C3 or DEL, rejects the
// whole value. An empty value stays empty and is told apart from a missing one. A status without a
// known phrase, such as 599, is shown as its number alone.
TEST(HttpClient, HeaderValueRules) {
  EXPECT_EQ(visible_header_value(std::string("a b\tc~")), "a b\tc~");
  EXPECT_EQ(visible_header_value(std::string("")), "");
  EXPECT_EQ(visible_header_value(std::string("caf\xC3\xA9")), std::nullopt);
  EXPECT_EQ(visible_header_value(std::string("a\x7F")), std::nullopt);
  EXPECT_EQ(visible_header_value(std::nullopt), std::nullopt);
  EXPECT_EQ(status_text(200), "200 OK");
  EXPECT_EQ(status_text(404), "404 Not Found");
  EXPECT_EQ(status_text(599), "599");
}

}  // namespace
}  // namespace md::mcp
