#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "mcp/server_log.h"
#include "platform/memory.h"
#include "shell/gtk/channel_scripts.h"
#include "support/dispatch_support.h"

namespace md {
namespace {

// Calls `command` through the dispatcher and answers it as the window does: the settle script is
// built on the thread that answers, and a large one is followed by handing free memory back.
std::size_t settle_as_the_window(test::Backend& backend, const std::string& command, json args) {
  std::promise<std::size_t> settled;
  auto reply = std::make_shared<shell::Reply>(
      [&settled](bool ok, const std::string& text) {
        settled.set_value(shell::gtk::settle_script("c:1", ok, text).size());
      },
      command);
  EXPECT_TRUE(dispatch_command(shell::CommandCall{command, std::move(args), false, reply, backend.app, &backend.states}));
  reply.reset();
  auto answer = settled.get_future();
  if (answer.wait_for(std::chrono::seconds(120)) != std::future_status::ready) return 0;
  std::size_t size = answer.get();
  platform::release_free_memory();
  return size;
}

// A full log of long lines: each answer from position 0 is some 65 MB. Whatever building and
// settling it took is resident no longer once it is answered, on the second call as on the first.
TEST(AnswerMemory, EveryFullLogAnswerGivesItsMemoryBack) {
  test::Backend backend;
  for (std::size_t n = 0; n < mcp::kMaxLogEntries; ++n) {
    mcp::append_log_entry(backend.app_state().mcp_logs,
                          mcp::McpLogEntry{"2024-01-01T00:00:00.000Z", "info",
                                           std::string(mcp::kMaxLogLineBytes, 'a' + n % 26), std::string("/p")});
  }
  const std::size_t log_bytes = mcp::kMaxLogEntries * mcp::kMaxLogLineBytes;
  // The command thread and its first blocks exist before the measure starts.
  ASSERT_GT(settle_as_the_window(backend, "mcp_get_logs", {{"sinceIndex", mcp::kMaxLogEntries}}), 0u);
  const std::size_t before = test::resident_bytes();
  for (int call = 1; call <= 4; ++call) {
    ASSERT_GT(settle_as_the_window(backend, "mcp_get_logs", json::object()), log_bytes) << call;
    EXPECT_TRUE(test::wait_until([&] { return test::resident_bytes() < before + log_bytes / 4; }))
        << "call " << call << ": " << (test::resident_bytes() - before) / 1024 / 1024 << " MB more resident";
  }
}

// A full log whose lines a reader thread kept: clearing it hands their memory back.
TEST(AnswerMemory, AClearedLogGivesItsMemoryBack) {
  test::Backend backend;
  std::thread reader([&] {
    for (std::size_t n = 0; n < mcp::kMaxLogEntries; ++n) {
      mcp::append_log_entry(backend.app_state().mcp_logs,
                            mcp::McpLogEntry{"2024-01-01T00:00:00.000Z", "info", std::string(mcp::kMaxLogLineBytes, 'x'),
                                             std::nullopt});
    }
  });
  reader.join();
  const std::size_t log_bytes = mcp::kMaxLogEntries * mcp::kMaxLogLineBytes;
  const std::size_t full = test::resident_bytes();
  EXPECT_EQ(backend.call("mcp_clear_logs").text, "null");
  EXPECT_TRUE(test::wait_until([&] { return test::resident_bytes() + log_bytes / 2 < full; }))
      << (full - test::resident_bytes()) / 1024 / 1024 << " MB given back of " << log_bytes / 1024 / 1024;
}

}  // namespace
}  // namespace md
