/*
 * Checks the channels between the SSE reader and its user, then the reader itself against loopback
 * servers. The queue tests push from a second thread to show when a sender blocks and what
 * releases it: room, a cancel signal or the loss of the other side. The reader tests start a task
 * that owns the sending ends, wait first for the endpoint, then pop messages, and read the end of
 * the stream from a closed channel. Stdout is captured in two of them because the log lines, with
 * their cuts and redactions, are part of what is checked.
 */
#include <gtest/gtest.h>

#include <future>

#include "http_test_peers.h"
#include "mcp/sse_reader.h"
#include "support/test_support.h"

namespace md::mcp {
namespace {

using namespace std::chrono_literals;

TEST(SseChannels, TheQueueHoldsItsCapacityAndClosesWithEitherSide) {
  // Room for two messages and 1024 bytes; the texts here are one byte long, so only the count can
  // fill it.
  auto [sender, receiver] = make_message_queue(2, 1024);
  CancelSignal never;
  EXPECT_EQ(sender.push("a", never), QueueSender::Push::pushed);
  EXPECT_EQ(sender.push("b", never), QueueSender::Push::pushed);
  // A full queue makes the sender wait until a message is taken.
  auto third = std::async(std::launch::async, [&] { return sender.push("c", never); });
  // A timeout here means that push() is still blocked. Had the third message been accepted or
  // refused, the future would be ready.
  EXPECT_EQ(third.wait_for(50ms), std::future_status::timeout);
  std::string message;
  EXPECT_EQ(receiver.pop(Clock::now() + test::scaled(1s), message), WaitStatus::value);
  EXPECT_EQ(message, "a");
  // Waiting for the third push leaves "b" and "c" in the queue, which is full again for the cancel
  // check below.
  EXPECT_EQ(third.get(), QueueSender::Push::pushed);

  CancelSignal cancel;
  // The signal may be set before or after this push starts to wait; with the queue full, both
  // orders must give cancelled.
  auto cancelled = std::async(std::launch::async, [&] { return sender.push("d", cancel); });
  cancel.cancel();
  EXPECT_EQ(cancelled.get(), QueueSender::Push::cancelled);

  { auto gone = std::move(sender); }
  // Losing the sender doesn't discard what was queued: "b" and "c" still come out, and only the
  // empty queue then reports closed.
  EXPECT_EQ(receiver.pop(Clock::now() + test::scaled(1s), message), WaitStatus::value);
  EXPECT_EQ(receiver.pop(Clock::now() + test::scaled(1s), message), WaitStatus::value);
  EXPECT_EQ(message, "c");
  EXPECT_EQ(receiver.pop(Clock::now() + test::scaled(1s), message), WaitStatus::closed);

  auto [sender2, receiver2] = make_message_queue(2, 1024);
  // An empty queue whose sender is still alive runs into the deadline, which callers can tell
  // apart from closed.
  EXPECT_EQ(receiver2.pop(Clock::now() + 10ms, message), WaitStatus::timed_out);
  { auto gone = std::move(receiver2); }
  EXPECT_EQ(sender2.push("x", never), QueueSender::Push::closed);
}

TEST(SseChannels, TheQueueIsBoundedInBytesToo) {
  // The count of 100 is out of reach, so bytes decide: 6 + 6 = 12 exceeds 10, and the second
  // message waits until the first is taken.
  auto [sender, receiver] = make_message_queue(100, 10);
  CancelSignal never;
  EXPECT_EQ(sender.push("123456", never), QueueSender::Push::pushed);
  auto second = std::async(std::launch::async, [&] { return sender.push("abcdef", never); });
  EXPECT_EQ(second.wait_for(50ms), std::future_status::timeout);
  std::string message;
  EXPECT_EQ(receiver.pop(Clock::now() + test::scaled(1s), message), WaitStatus::value);
  EXPECT_EQ(second.get(), QueueSender::Push::pushed);
  // Empties the queue, which the oversized push below depends on: with anything left inside, it
  // would have to wait.
  EXPECT_EQ(receiver.pop(Clock::now() + test::scaled(1s), message), WaitStatus::value);
  // A message longer than the bound still goes into an empty queue.
  EXPECT_EQ(sender.push(std::string(20, 'x'), never), QueueSender::Push::pushed);
}

// The receiving ends and the task that feeds them. Members are destroyed in reverse order, so the
// task goes first, while both receivers still exist.
struct Reader {
  EndpointReceiver endpoint;
  QueueReceiver queue;
  std::unique_ptr<SseReaderTask> task;
};

Reader start_reader(const std::string& url) {
  auto [endpoint_sender, endpoint_receiver] = make_endpoint_handover();
  auto [queue_sender, queue_receiver] = make_message_queue(kSseQueueCapacity, 1 << 20);
  // Both senders are moved into the task, so no copy stays behind here to keep a channel open
  // after the task lets go of its own.
  auto task = std::make_unique<SseReaderTask>(
      SseReaderInputs{url, {{"X-Key", "k"}}, std::move(endpoint_sender), std::move(queue_sender)});
  return Reader{std::move(endpoint_receiver), std::move(queue_receiver), std::move(task)};
}

TEST(SseReader, HandsOnTheFirstEndpointAndEveryMessage) {
  test::EventStreamPeer peer;
  testing::internal::CaptureStdout();
  Reader reader = start_reader(peer.url());
  std::string endpoint;
  ASSERT_EQ(reader.endpoint.wait(Clock::now() + test::scaled(10s), endpoint), WaitStatus::value);
  EXPECT_EQ(endpoint, "/message?sessionId=s1");
  // A later endpoint is printed but must not turn up among the messages; the first pop below
  // expects the long data instead.
  peer.send_raw("event: endpoint\ndata: /second\n\n");
  // The text is 201 bytes long. A cut at 200 would split the last character, so the log line keeps
  // 199 bytes and counts 2 more.
  std::string data = std::string(199, 'x') + "\xC3\xA9";  // bytes 200 and 201 are one character
  peer.send_raw("data: " + data + "\n\n");
  // An event of another type is only printed. If it were queued, the second pop would return
  // "skipped" instead of the token message.
  peer.send_raw("event: other\ndata: skipped\n\n");
  const std::string with_token = R"({"jsonrpc":"2.0","id":1,"result":{"access_token":"at-1","n":1}})";
  peer.send_raw("data: " + with_token + "\n\n");
  // An event with a name and no data still counts as a message, an empty one.
  peer.send_raw("event: message\n\n");
  std::string message;
  ASSERT_EQ(reader.queue.pop(Clock::now() + test::scaled(10s), message), WaitStatus::value);
  EXPECT_EQ(message, data);
  ASSERT_EQ(reader.queue.pop(Clock::now() + test::scaled(10s), message), WaitStatus::value);
  EXPECT_EQ(message, with_token);  // whole for the exchange, redacted when printed
  ASSERT_EQ(reader.queue.pop(Clock::now() + test::scaled(10s), message), WaitStatus::value);
  EXPECT_EQ(message, "");
  peer.end_stream();
  EXPECT_EQ(reader.queue.pop(Clock::now() + test::scaled(10s), message), WaitStatus::closed);
  // "Stream ended" is looked for in the capture, so the task has to finish before stdout is taken
  // back.
  ASSERT_TRUE(reader.task->wait_finished(test::scaled(10s)));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[MCP SSE] Event: type=endpoint, data=/second\n"), std::string::npos) << out;
  EXPECT_NE(out.find("[MCP SSE] Event: type=message, data=" + std::string(199, 'x') + "\u2026 [2 more bytes]\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(R"([MCP SSE] Event: type=message, data={"jsonrpc":"2.0","id":1,"result":{"access_token":"[redacted]","n":1}})"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("at-1"), std::string::npos) << out;
  EXPECT_NE(out.find("[MCP SSE] Event: type=other, data=skipped\n"), std::string::npos);
  EXPECT_NE(out.find("[MCP SSE] Stream ended\n"), std::string::npos);
  EXPECT_EQ(peer.server.requests_to("GET", "/sse").at(0).header("X-Key"), "k");
}

TEST(SseReader, AnErrorPageEndsTheStreamWithoutAnEndpoint) {
  test::LoopbackServer server;
  server.http().Get("/sse", [](const httplib::Request&, httplib::Response& r) {
    r.status = 404;
    r.set_content("<html>not here</html>", "text/html");
  });
  server.start();
  testing::internal::CaptureStdout();
  Reader reader = start_reader(server.url("/sse"));
  std::string endpoint;
  // The wait ends with closed, not timed_out: a caller learns of the failed connection without
  // sitting out the deadline.
  EXPECT_EQ(reader.endpoint.wait(Clock::now() + test::scaled(10s), endpoint), WaitStatus::closed);
  std::string out = testing::internal::GetCapturedStdout();
  // The two lines must follow each other directly, so nothing from the error page may be printed
  // between them.
  EXPECT_NE(out.find("[MCP SSE] Connected to SSE stream, status=404 Not Found\n[MCP SSE] Stream ended\n"),
            std::string::npos)
      << out;
}

TEST(SseReader, CancellingStopsItWhileTheQueueIsFull) {
  test::EventStreamPeer peer;
  Reader reader = start_reader(peer.url());
  std::string text;
  ASSERT_EQ(reader.endpoint.wait(Clock::now() + test::scaled(10s), text), WaitStatus::value);
  // More than the queue holds: after one pop and a refill of 256, 43 messages are still to come,
  // so the reader can't finish by itself.
  for (int i = 0; i < 300; ++i) peer.send({{"n", i}});
  // 256 messages wait in the queue and the reader waits for room; taking one lets it go on.
  ASSERT_EQ(reader.queue.pop(Clock::now() + test::scaled(10s), text), WaitStatus::value);
  EXPECT_EQ(json::parse(text)["n"], 0);
  EXPECT_FALSE(reader.task->finished());
  // The reader may be blocked on a full queue at this point, and nobody pops any more, so the
  // cancel itself has to end that wait.
  reader.task->cancel();
  EXPECT_TRUE(reader.task->wait_finished(test::scaled(10s)));
  EXPECT_TRUE(peer.wait_client_gone());
}

}  // namespace
}  // namespace md::mcp
