#include <gtest/gtest.h>

#include "mcp/sse_parser.h"

namespace md::mcp {
namespace {

struct ParseCase {
  const char* name;
  std::vector<std::string> chunks;  // appended one after another, parsing after each
  std::vector<std::pair<std::string, std::string>> events;
  std::string rest;
};

TEST(SseParser, TakesCompleteEventsOutOfTheBuffer) {
  const std::vector<ParseCase> cases = {
      {"one data line", {"data: hello\n\n"}, {{"message", "hello"}}, ""},
      {"an unfinished event stays", {"data: hello\n"}, {}, "data: hello\n"},
      {"finished by the next chunk", {"data: hello\n", "\n"}, {{"message", "hello"}}, ""},
      {"endpoint", {"event: endpoint\ndata: /messages\n\n"}, {{"endpoint", "/messages"}}, ""},
      {"two data lines", {"data: a\ndata: b\n\n"}, {{"message", "a\nb"}}, ""},
      {"comment only", {": keep-alive\n\n"}, {}, ""},
      {"empty lines only", {"\n\n\n\n"}, {}, ""},
      {"a name without data", {"event: ping\n\n"}, {{"ping", ""}}, ""},
      {"an empty name", {"event:\ndata: x\n\n"}, {{"message", "x"}}, ""},
      {"white space around", {"  event:  endpoint  \n\t data:   /m  \n\n"}, {{"endpoint", "/m"}}, ""},
      {"unicode white space", {"data:\xC2\xA0v\xE2\x80\x83\n\n"}, {{"message", "v"}}, ""},
      {"id and retry change nothing", {"id: 7\nretry: 10\ndata: x\n\n"}, {{"message", "x"}}, ""},
      {"the later name wins", {"event: a\nevent: b\ndata: x\n\n"}, {{"b", "x"}}, ""},
      {"two events and a rest", {"data: 1\n\ndata: 2\n\ndata: 3"}, {{"message", "1"}, {"message", "2"}}, "data: 3"},
      {"CR LF line ends", {"event: endpoint\r\ndata: /m\r\n\r\ndata: x\r\n\r\n"}, {{"endpoint", "/m"}, {"message", "x"}}, ""},
      {"CR line ends", {"data: x\r\rdata: y\r\r"}, {{"message", "x"}, {"message", "y"}}, ""},
      {"CR LF split between chunks", {"data: x\r", "\n\r", "\ndata: y\r\n\r\n"}, {{"message", "x"}, {"message", "y"}}, ""},
  };
  for (const auto& c : cases) {
    std::string buffer;
    std::vector<std::pair<std::string, std::string>> seen;
    for (const auto& chunk : c.chunks) {
      buffer += chunk;
      for (auto& e : parse_sse_events(buffer)) seen.emplace_back(e.event, e.data);
    }
    EXPECT_EQ(seen, c.events) << c.name;
    EXPECT_EQ(buffer, c.rest) << c.name;
  }
}

}  // namespace
}  // namespace md::mcp
