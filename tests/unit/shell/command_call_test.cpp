/*
 * Checks that a command call gets exactly one answer, however the command ends. Replies are handed
 * to a worker queue, and the test waits for each answer through a promise. Cases cover a command
 * that throws, one that drops its reply and one that answers twice.
 */
#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <stdexcept>

#include "shell/command_call.h"
#include "shell/runtime.h"

namespace md::shell {
namespace {

struct Answered {
  // A promise can be set once, so a second answer would throw.
  std::promise<std::pair<bool, std::string>> promise;
  std::shared_ptr<Reply> reply(const std::string& command) {
    // The callback captures this, so the Answered object has to outlive the reply.
    return std::make_shared<Reply>([this](bool ok, const std::string& text) { promise.set_value({ok, text}); },
                                   command);
  }
};

// A command that throws on a worker and one whose reply is dropped both settle, and the worker
// keeps serving.
TEST(CommandCall, EveryCallSettles) {
  // With a single worker, a task that killed the thread would leave the later answers waiting for
  // ever.
  TaskQueue workers(1);
  Answered thrown;
  auto reply = thrown.reply("throws");
  workers.post([reply] {
    // Reading a JSON text as a number throws; answer_exceptions turns that into a rejection
    // carrying the message.
    answer_exceptions(*reply, [] { (void)json("text").get<int>(); });
  });
  auto [ok, text] = thrown.promise.get_future().get();
  EXPECT_FALSE(ok);
  EXPECT_NE(text.find("type must be number"), std::string::npos) << text;

  Answered dropped;
  // The closure gives up its reply unanswered, and the end of the Reply itself sends the
  // rejection. It is mutable because reset changes the captured pointer.
  workers.post([reply = dropped.reply("drops")]() mutable { reply.reset(); });
  EXPECT_EQ(dropped.promise.get_future().get(), std::make_pair(false, unanswered_command_text("drops")));
  EXPECT_EQ(unanswered_command_text("drops"), "Command ended without an answer: drops");

  Answered after;
  workers.post([] { throw std::runtime_error("stray"); });  // nothing to answer: the queue survives
  workers.post([reply = after.reply("after")] { reply->resolve("1"); });
  EXPECT_EQ(after.promise.get_future().get(), std::make_pair(true, std::string("1")));
}

TEST(CommandCall, AnAnsweredReplyIsNotAnsweredAgain) {
  int answers = 0;
  {
    // The inner scope ends the reply before the count is read, so an extra answer on destruction
    // would show up.
    Reply reply([&](bool, const std::string&) { ++answers; }, "once");
    reply.reject("first");
    reply.resolve("2");
  }
  EXPECT_EQ(answers, 1);
}

}  // namespace
}  // namespace md::shell
