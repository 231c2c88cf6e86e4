#include <gtest/gtest.h>

#include <atomic>

#include "http_test_peers.h"
#include "mcp/reply_budget.h"
#include "support/allocation_peak.h"
#include "support/dispatch_support.h"

namespace md {
namespace {

using namespace std::chrono_literals;

constexpr int kSends = 16;

// A streamable server whose answer to every request after the handshake is an event stream that
// never ends: one event that never finishes, or notification after notification. It counts the
// streams it has open and those the client has closed.
struct EndlessStreamPeer {
  enum class Stream { one_endless_event, endless_notifications };

  explicit EndlessStreamPeer(Stream stream) : kind(stream) {
    // Every stream holds a server thread for its whole life.
    server.http().new_task_queue = [] { return new httplib::ThreadPool(kSends + 4); };
    server.http().Post("/mcp", [this](const httplib::Request& q, httplib::Response& r) {
      if (q.body.find("\"initialize\"") != std::string::npos) {
        r.set_header("Mcp-Session-Id", "s-1");
        r.set_content(R"({"jsonrpc":"2.0","id":1,"result":{}})", "application/json");
        return;
      }
      if (q.body.find("notifications/") != std::string::npos) {
        r.status = 202;
        return;
      }
      ++opened;
      r.set_chunked_content_provider(
          "text/event-stream", [this, first = true](std::size_t, httplib::DataSink& sink) mutable {
            std::string piece = next_piece(first);
            first = false;
            return sink.write(piece.data(), piece.size()) && server.pause(kind == Stream::one_endless_event ? 0ms : 5ms);
          },
          [this](bool) { ++closed; });
    });
    server.http().Delete("/mcp", [](const httplib::Request&, httplib::Response& r) { r.status = 200; });
    server.start();
  }

  std::string next_piece(bool first) const {
    if (kind == Stream::one_endless_event) {
      return (first ? std::string(R"(data: {"jsonrpc":"2.0","method":"notifications/message","params":{"data":")") : "") +
             std::string(64 * 1024, 'x');
    }
    return R"(data: {"jsonrpc":"2.0","method":"notifications/progress","params":{"note":")" +
           std::string(16 * 1024, 'n') + "\"}}\n\n";
  }

  Stream kind;
  test::LoopbackServer server;
  std::atomic<int> opened{0};
  std::atomic<int> closed{0};
};

using Waiting = std::vector<std::shared_ptr<std::optional<test::Answer>>>;

// A connection to the peer and kSends calls of tools/list waiting on it.
Waiting start_sends(test::Backend& backend, EndlessStreamPeer& peer, std::string& connection_id) {
  auto connected = backend.call("mcp_connect_http", {{"url", peer.server.url("/mcp")}}, 30s);
  EXPECT_TRUE(connected.ok) << connected.text;
  connection_id = connected.ok ? connected.value()["connectionId"].get<std::string>() : "";
  Waiting waiting;
  for (int i = 0; i < kSends; ++i) {
    waiting.push_back(*backend.start(
        "mcp_http_send", {{"connectionId", connection_id}, {"method", "tools/list"}, {"id", "t" + std::to_string(i)}}));
  }
  return waiting;
}

// Time limits far beyond the test: only the bound or the disconnect may end a call.
struct NoTimeLimits {
  test::ScopedSetting request{"HTTP_REQUEST_TIMEOUT_MS", "600000"};
  test::ScopedSetting window{"HTTP_SEND_SSE_WINDOW_MS", "600000"};
};

TEST(HttpEndlessStreams, RepliesOfOneConnectionHoldNoMoreThanItsBound) {
  constexpr std::size_t kBound = 16 * 1024 * 1024;
  NoTimeLimits no_limits;
  test::ScopedSetting bound("HTTP_CONNECTION_REPLY_BYTES", std::to_string(kBound));
  EndlessStreamPeer peer(EndlessStreamPeer::Stream::one_endless_event);
  test::Backend backend;
  std::string id;
  test::AllocationPeak peak;
  Waiting waiting = start_sends(backend, peer, id);

  for (const auto& w : waiting) {
    auto answer = backend.wait(w, 120s);
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->text, mcp::reply_budget_text(kBound));
  }
  // The bound and what each call reads at a time. Each stream alone would have held the 64 MiB
  // of one event, sixteen of them a gigabyte.
  EXPECT_LT(peak.bytes(), 2 * kBound) << peak.bytes() / 1024 / 1024 << " MiB at the peak";
  RecordProperty("peak_bytes", std::to_string(peak.bytes()));
  EXPECT_TRUE(test::wait_until([&] { return peer.closed == kSends; }, 10s)) << peer.closed << " streams closed";
}

TEST(HttpEndlessStreams, DisconnectEndsEveryRequestOfTheConnectionAtOnce) {
  NoTimeLimits no_limits;
  EndlessStreamPeer peer(EndlessStreamPeer::Stream::endless_notifications);
  test::Backend backend;
  std::string id;
  Waiting waiting = start_sends(backend, peer, id);
  ASSERT_TRUE(test::wait_until([&] { return peer.opened == kSends; }, 30s)) << peer.opened << " streams opened";
  for (const auto& w : waiting) EXPECT_FALSE(backend.wait(w, 0ms).has_value());

  const auto disconnected = std::chrono::steady_clock::now();
  EXPECT_EQ(backend.call("mcp_http_disconnect", {{"connectionId", id}}).text, "null");
  // The server sees its sockets closed and every call has failed within a second (scaled).
  EXPECT_TRUE(test::wait_until([&] { return peer.closed == kSends; }, 1s)) << peer.closed << " streams closed";
  RecordProperty("closed_after_us", std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(
                                                       std::chrono::steady_clock::now() - disconnected).count()));
  for (const auto& w : waiting) {
    auto answer = backend.wait(w, 1s);
    ASSERT_TRUE(answer.has_value()) << "a call still waits after the disconnect";
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->text, "HTTP connection disconnected while waiting for the reply to 'tools/list'");
  }
  EXPECT_EQ(backend.call("mcp_http_send", {{"connectionId", id}, {"method", "x"}}).text,
            "HTTP connection not found: " + id);
}

}  // namespace
}  // namespace md
