/*
 * Checks how await_sse_reply picks one call's reply out of a queue that carries messages for many.
 * The tests push texts through the sender, and a wait reads them from the inbox until the wanted
 * id turns up, the time runs out, or an unreadable text may be the answer. Readable replies under
 * other ids are parked in the inbox, where a later wait finds them.
 */
#include <gtest/gtest.h>

#include "mcp/http_connection.h"
#include "mcp/http_replies.h"

namespace md::mcp {
namespace {

using namespace std::chrono_literals;

std::string reply_text(const std::string& id, std::size_t padding) {
  return to_json_text(json{{"jsonrpc", "2.0"}, {"id", id}, {"result", {{"pad", std::string(padding, 'x')}}}});
}

// A peer that answers under ids nobody asked for: the kept replies stay within their bytes.
TEST(SseReplies, RepliesKeptForOtherCallsAreBoundedByBytesOldestFirst) {
  auto [sender, receiver] = make_message_queue(1000, 1 << 20);
  SseInbox inbox(std::move(receiver), /*parked_byte_limit=*/10 * 1024);
  CancelSignal never;
  // Each text is 1000 bytes of padding with about 48 around it, so nine fit into 10240 bytes and
  // ten do not: p11 to p19 stay.
  for (int n = 0; n < 20; ++n) ASSERT_EQ(sender.push(reply_text("p" + std::to_string(n), 1000), never), QueueSender::Push::pushed);

  // Parking happens inside this wait. No id matches, so it works through all twenty replies before
  // it times out.
  EXPECT_EQ(await_sse_reply(inbox, json("wanted"), 200ms, nullptr).status, ReplyWait::timed_out);
  EXPECT_LE(inbox.parked_bytes, std::size_t(10 * 1024));
  EXPECT_EQ(inbox.parked.size(), 9u);
  // The oldest went; the newest are there for their calls.
  EXPECT_EQ(await_sse_reply(inbox, json("p0"), 0ms, nullptr).status, ReplyWait::timed_out);
  EXPECT_EQ(await_sse_reply(inbox, json("p10"), 0ms, nullptr).status, ReplyWait::timed_out);
  for (const char* id : {"p11", "p19"}) {
    auto reply = await_sse_reply(inbox, json(id), 0ms, nullptr);
    ASSERT_EQ(reply.status, ReplyWait::reply) << id;
    EXPECT_EQ(json::parse(reply.text)["id"], id);
  }
  // A parked reply is handed out once, so taking p11 and p19 leaves seven of the nine.
  EXPECT_EQ(inbox.parked.size(), 7u);

  // One reply longer than the bound is kept alone.
  ASSERT_EQ(sender.push(reply_text("big", 20 * 1024), never), QueueSender::Push::pushed);
  // The 20 KB reply is parked during this wait and pushes out the seven smaller ones.
  EXPECT_EQ(await_sse_reply(inbox, json("wanted"), 100ms, nullptr).status, ReplyWait::timed_out);
  ASSERT_EQ(inbox.parked.size(), 1u);
  EXPECT_EQ(await_sse_reply(inbox, json("big"), 0ms, nullptr).status, ReplyWait::reply);
  EXPECT_EQ(inbox.parked_bytes, 0u);
}

// Messages that cannot be read take a call's place only when they may be its reply.
TEST(SseReplies, AnUnreadableMessageFailsOnlyTheCallItMayAnswer) {
  const std::string deep = std::string(1000, '[') + std::string(1000, ']');
  const std::string others[] = {
      R"({"jsonrpc":"2.0","method":"notifications/message","params":{"data":)" + deep + "}}",
      R"({"jsonrpc":"2.0","id":"srv-1","method":"sampling/createMessage","params":{"messages":)" + deep + "}}",
      R"({"jsonrpc":"2.0","id":1e400,"result":{}})",
      R"({"jsonrpc":"2.0","id":"other","result":)" + deep + "}",
  };
  auto [sender, receiver] = make_message_queue(100, 1 << 20);
  SseInbox inbox(std::move(receiver));
  CancelSignal never;
  // These go in ahead of the wanted reply, so the wait has to pass over all four: two carry a
  // method, one has an id too large for a double, and one names another call.
  for (const std::string& text : others) ASSERT_EQ(sender.push(text, never), QueueSender::Push::pushed);
  ASSERT_EQ(sender.push(reply_text("wanted", 1), never), QueueSender::Push::pushed);
  auto reply = await_sse_reply(inbox, json("wanted"), 1000ms, nullptr);
  ASSERT_EQ(reply.status, ReplyWait::reply) << reply.error;
  EXPECT_EQ(json::parse(reply.text)["id"], "wanted");

  // The first text names the waiting call. The second has no id at all, and counts against the
  // call because no other is waiting.
  for (const std::string& own : {R"({"jsonrpc":"2.0","id":"mine","result":)" + deep + "}",
                                 R"({"jsonrpc":"2.0","result":)" + deep + "}"}) {
    ASSERT_EQ(sender.push(own, never), QueueSender::Push::pushed);
    EXPECT_EQ(await_sse_reply(inbox, json("mine"), 1000ms, nullptr).status, ReplyWait::invalid) << own.substr(0, 40);
  }
}

}  // namespace
}  // namespace md::mcp
