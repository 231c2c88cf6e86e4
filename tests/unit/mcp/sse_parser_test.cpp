/*
 * Feeds text to an SseParser in chunks and compares the events that come back with the expected
 * names and data. The table test gives each case a parser of its own, so an unfinished event can't
 * leak into the next case, and it joins the events of all chunks, so only their order counts and
 * not the chunk that completed them. The second test keeps one parser past its byte limit and
 * checks both the recovery and the stderr text.
 */
#include <gtest/gtest.h>

#include "mcp/sse_parser.h"

namespace md::mcp {
namespace {

struct ParseCase {
  const char* name;
  std::vector<std::string> chunks;  // appended one after another, parsing after each
  // Name and data of each event, in order. An empty list means that nothing may come out, as for
  // an event still waiting for its blank line.
  std::vector<std::pair<std::string, std::string>> events;
};

TEST(SseParser, TakesCompleteEventsOutOfTheBuffer) {
  const std::vector<ParseCase> cases = {
      {"one data line", {"data: hello\n\n"}, {{"message", "hello"}}},
      {"an unfinished event waits", {"data: hello\n"}, {}},
      {"finished by the next chunk", {"data: hello\n", "\n"}, {{"message", "hello"}}},
      {"endpoint", {"event: endpoint\ndata: /messages\n\n"}, {{"endpoint", "/messages"}}},
      {"two data lines", {"data: a\ndata: b\n\n"}, {{"message", "a\nb"}}},
      {"comment only", {": keep-alive\n\n"}, {}},
      {"empty lines only", {"\n\n\n\n"}, {}},
      {"a name without data", {"event: ping\n\n"}, {{"ping", ""}}},
      {"an empty name", {"event:\ndata: x\n\n"}, {{"message", "x"}}},
      {"white space around", {"  event:  endpoint  \n\t data:   /m  \n\n"}, {{"endpoint", "/m"}}},
      {"unicode white space", {"data:\xC2\xA0v\xE2\x80\x83\n\n"}, {{"message", "v"}}},
      {"id and retry change nothing", {"id: 7\nretry: 10\ndata: x\n\n"}, {{"message", "x"}}},
      {"the later name wins", {"event: a\nevent: b\ndata: x\n\n"}, {{"b", "x"}}},
      {"two events and a rest", {"data: 1\n\ndata: 2\n\ndata: 3"}, {{"message", "1"}, {"message", "2"}}},
      {"a line split between chunks", {"da", "ta: x", "y\n", "\n"}, {{"message", "xy"}}},
      {"CR LF line ends", {"event: endpoint\r\ndata: /m\r\n\r\ndata: x\r\n\r\n"}, {{"endpoint", "/m"}, {"message", "x"}}},
      {"CR line ends", {"data: x\r\rdata: y\r\r"}, {{"message", "x"}, {"message", "y"}}},
      {"CR LF split between chunks", {"data: x\r", "\n\r", "\ndata: y\r\n\r\n"}, {{"message", "x"}, {"message", "y"}}},
  };
  for (const auto& c : cases) {
    SseParser parser(1 << 20);
    std::vector<std::pair<std::string, std::string>> seen;
    for (const auto& chunk : c.chunks) {
      for (auto& e : parser.feed(chunk)) seen.emplace_back(e.event, e.data);
    }
    EXPECT_EQ(seen, c.events) << c.name;
  }
}

TEST(SseParser, AnEventLongerThanTheLimitIsDroppedAndTheNextOneRead) {
  SseParser parser(64);
  testing::internal::CaptureStderr();
  std::vector<SseEvent> seen;
  // The long event comes in many pieces, one of them a line that never seems to end.
  for (int i = 0; i < 1000; ++i) {
    // A piece is 56 bytes (6 for "data: " and 50 for the x's), so the second one already takes the
    // unfinished line past the limit of 64.
    for (auto& e : parser.feed("data: " + std::string(50, 'x'))) seen.push_back(e);
  }
  // The first line feed ends only the endless line, not the event: "data: more" still belongs to
  // what is dropped, and the blank line after it is where reading starts afresh.
  for (auto& e : parser.feed("\ndata: more\n\nevent: next\ndata: ok\n\n")) seen.push_back(e);
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].event, "next");
  EXPECT_EQ(seen[0].data, "ok");
  // Comparing the whole capture also proves that the drop is reported once, not again for the
  // pieces that follow.
  EXPECT_EQ(err, "[MCP SSE] Dropped an event longer than 64 bytes\n");
}

}  // namespace
}  // namespace md::mcp
