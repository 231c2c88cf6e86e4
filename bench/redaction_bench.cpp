// The redaction of printed lines ("[MCP RX]" prints every reply line through it) on lines of
// 1 MB and 4 MB: replies with nothing to hide, with prose, with credentials throughout, a tools
// list, free text, a cut line, and shapes that would cost a search per byte. The baseline beside
// each is the UTF-8 check every line already takes.
//   build/redaction_bench                       (all)
//   build/redaction_bench --benchmark_filter=4MB
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

#include "util/redaction.h"
#include "util/text.h"

namespace md {
namespace {

std::string repeated_to(std::size_t bytes, const std::string& piece) {
  std::string out;
  out.reserve(bytes + piece.size());
  while (out.size() < bytes) out += piece;
  return out;
}

// The content goes in as it is, so it must already be escaped for a JSON string. The wrapper comes
// on top of the content's length.
std::string text_reply(const std::string& text_json_content) {
  return R"({"jsonrpc":"2.0","id":1,"result":{"content":[{"type":"text","text":")" + text_json_content + R"("}]}})";
}

// The text ends in a backslash and an "n", not a real line break, so repeating it still gives one
// line.
const std::string kProse =
    "The basic idea: a build has steps, each one reads its inputs and writes a result (status=ok). "
    "Run it again with --verbose to see more; see https://docs.example.com/build#steps for details.\\n";
// The inner object's quotes carry a backslash in the finished text, as JSON quoted inside a JSON
// string does.
const std::string kSecrets =
    "login password=hunter2 then Bearer sk-live-51HxQ2 at postgres://ann:pw-6@db/x\\nCookie: sid=s-1; a=b\\n"
    "{\\\"access_token\\\":\\\"at-1\\\",\\\"n\\\":1}\\n";

struct Shape {
  const char* name;
  std::function<std::string(std::size_t)> line;
};

const std::vector<Shape>& shapes() {
  static const std::vector<Shape> all = {
      {"plain reply", [](std::size_t n) { return text_reply(std::string(n, 'x')); }},
      {"prose reply", [](std::size_t n) { return text_reply(repeated_to(n, kProse)); }},
      {"reply with credentials", [](std::size_t n) { return text_reply(repeated_to(n, kProse + kSecrets)); }},
      {"tools list",
       [](std::size_t n) {
         // Every repeated tool ends in a comma; the empty object after them keeps the array valid
         // JSON.
         return R"({"jsonrpc":"2.0","id":2,"result":{"tools":[)" +
                repeated_to(n, R"({"name":"get_order","description":"Reads an order by its id.","inputSchema":)"
                               R"({"type":"object","properties":{"id":{"type":"string"},"apiKey":{"type":"string"}}}},)") +
                R"({}]}})";
       }},
      {"free text with credentials", [](std::size_t n) { return repeated_to(n, "note: " + kProse + "token=t-1 Bearer abc.def "); }},
      {"cut reply", [](std::size_t n) { return text_reply(repeated_to(n, kProse + kSecrets)).substr(0, n); }},
      {"URL marks", [](std::size_t n) { return repeated_to(n, "a://b:"); }},
      {"open quotes", [](std::size_t n) { return repeated_to(n, "pwd='x "); }},
      {"open brackets", [](std::size_t n) { return std::string(n, '['); }},
      {"open strings", [](std::size_t n) { return repeated_to(n, R"({"a":")"); }},
  };
  return all;
}

// The line is built before the loop and not timed. `storage` is new in each pass, so no capacity
// is carried over from the one before.
void redaction(benchmark::State& state, const Shape& shape, std::size_t bytes) {
  const std::string line = shape.line(bytes);
  for (auto _ : state) {
    std::string storage;
    benchmark::DoNotOptimize(printable_text(line, storage).size());
  }
  // The real length is counted, since a line can be longer than the size asked for.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}

// Takes the same line as the redaction run of that shape and size, so the two times compare
// directly.
void utf8_check(benchmark::State& state, const Shape& shape, std::size_t bytes) {
  const std::string line = shape.line(bytes);
  for (auto _ : state) benchmark::DoNotOptimize(is_valid_utf8(line));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}

// The initializer runs before main, so the benchmarks are registered by the time BENCHMARK_MAIN
// looks for them.
const bool registered = [] {
  // The shift by 20 makes these binary sizes: 1 gives 1,048,576 bytes and 4 gives 4,194,304.
  for (std::size_t mb : {1, 4}) {
    for (const Shape& shape : shapes()) {
      // Both benchmarks of a pair share this ending, such as "URL marks/4MB", so a filter on it
      // selects the redaction together with its baseline.
      const std::string suffix = std::string(shape.name) + "/" + std::to_string(mb) + "MB";
      benchmark::RegisterBenchmark(("redaction/" + suffix).c_str(), redaction, shape, mb << 20)->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("baseline utf8 check/" + suffix).c_str(), utf8_check, shape, mb << 20)
          ->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();

}  // namespace
}  // namespace md

BENCHMARK_MAIN();
