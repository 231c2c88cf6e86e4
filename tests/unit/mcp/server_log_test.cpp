/*
 * Covers the server log from raw bytes to the answer of the log command: splitting chunks into
 * lines, turning a line into an entry with level and timestamp, capping the list, and writing it
 * out as JSON. The parsing tests push lines through a `Reader` whose clock is fixed, so timestamps
 * are predictable. The cap and memory tests append entries directly, because they are about
 * storage and paging.
 */
#include <gtest/gtest.h>

#include <functional>

#include <tuple>

#include "mcp/line_splitter.h"
#include "mcp/server_log.h"
#include "mcp/server_log_reader.h"
#include "support/allocation_peak.h"
#include "support/dispatch_support.h"

namespace md::mcp {
namespace {

// A reader over a fresh log, with a fixed clock.
struct Reader {
  SharedLogList logs = std::make_shared<shell::Locked<McpLogList>>();
  // Milliseconds since the Unix epoch; this value is 2023-11-14T22:13:20.123Z, the time the
  // parsing tests expect.
  std::uint64_t now = 1700000000123;
  // Stays below `logs`, which `inputs` reads while this member is being initialised.
  ServerStderrReader reader;
  explicit Reader(std::optional<std::string> project = "/p") : reader(inputs(std::move(project))) {}

  ServerLogReaderInputs inputs(std::optional<std::string> project) {
    ServerLogReaderInputs in;
    in.logs = logs;
    in.discoveries = std::make_shared<shell::Locked<std::map<std::string, OAuthDiscoveryInfo>>>();
    in.project_path = std::move(project);
    // Captures `this`, so a `Reader` must stay where it was built. The clock reads `now` at the
    // time of the call, which lets a test change it after construction.
    in.clock = [this] { return now; };
    return in;
  }
  void line(const std::string& text) { reader.line(text); }
  std::vector<McpLogEntry> entries() {
    // Copies the entries while the lock is held, so callers can inspect them without it.
    return logs->with([](McpLogList& l) { return std::vector<McpLogEntry>(l.entries.begin(), l.entries.end()); });
  }
};

TEST(ServerLog, PlainLinesGetALevelAndLoseTheirPrefix) {
  struct Case {
    std::string line, level, message;
  };
  // A known prefix is removed and settles the level, so "Warning: then it failed" stays a warning.
  // Without one, words in the text decide, and "failed" outranks "warning". `eRRoR:` is not a
  // recognised prefix spelling, so it stays in the message, though the word still gives level
  // error. The words "debug" and "warn" alone leave a line at info, and a leading "at " counts as
  // an error in lower case but not as "At".
  const Case cases[] = {
      {"  Error: disk full  ", "error", "disk full"},
      {"ERROR:   x", "error", "x"},
      {"warning: slow", "warn", "slow"},
      {"[INFO] ready", "info", "ready"},
      {"eRRoR: x", "error", "eRRoR: x"},
      {"ERROR:", "error", ""},
      {"Err: gone", "error", "gone"},
      {"[Warning] careful", "warn", "careful"},
      {"DEBUG: state", "debug", "state"},
      {"[debug] more", "debug", "more"},
      {"Info:\xC2\xA0spaced", "info", "spaced"},
      {"\xC3\x89TAT: Connection FAILED", "error", "\xC3\x89TAT: Connection FAILED"},
      {"Listening on port 3000", "info", "Listening on port 3000"},
      {"Request failed", "error", "Request failed"},
      {"DeprecationWarning: x", "warn", "DeprecationWarning: x"},
      {"at Object.run (index.js:1:1)", "error", "at Object.run (index.js:1:1)"},
      {"At the start", "info", "At the start"},
      {"debug mode on", "info", "debug mode on"},
      {"warn something", "info", "warn something"},
      {"TypeError: x", "error", "TypeError: x"},
      {"Unable to connect", "error", "Unable to connect"},
      {"FATAL crash", "error", "FATAL crash"},
      {"Caution: wet floor", "warn", "Caution: wet floor"},
      {"printing the stack trace", "error", "printing the stack trace"},
      {"Warning: then it failed", "warn", "then it failed"},
      {"warning, then it failed", "error", "warning, then it failed"},
      {"stack traces show caution", "warn", "stack traces show caution"},
  };
  for (const Case& c : cases) {
    Reader r;
    r.line(c.line);
    auto entries = r.entries();
    ASSERT_EQ(entries.size(), 1u) << c.line;
    EXPECT_EQ(entries[0].level, c.level) << c.line;
    EXPECT_EQ(entries[0].message, c.message) << c.line;
    EXPECT_EQ(entries[0].timestamp, "2023-11-14T22:13:20.123Z");
    EXPECT_EQ(entries[0].project_path, "/p");
  }
  // Blank lines leave no entry, unlike "ERROR:", which is kept with an empty message.
  Reader blank;
  blank.line(" \t ");
  blank.line("");
  EXPECT_TRUE(blank.entries().empty());
}

TEST(ServerLog, StructuredLinesKeepTheirRecord) {
  struct Case {
    std::string line;
    std::optional<McpLogEntry> entry;
  };
  // Fields are taken as given: no trimming, no prefix removal, unknown levels kept. A missing or
  // wrongly typed level becomes info, while a missing or wrongly typed message or timestamp
  // becomes empty. With duplicate keys the last one wins. Text that is not exactly one JSON value
  // drops the line. A space before the marker makes it a plain line, so "failed" sets the level
  // and the clock supplies the time.
  const Case cases[] = {
      {R"(ZANDOR_LOG::{"level":"warn","message":"m","timestamp":"t"})", McpLogEntry{"t", "warn", "m", "/p"}},
      {R"(ZANDOR_LOG:: {"message":"  not trimmed  "} )", McpLogEntry{"", "info", "  not trimmed  ", "/p"}},
      {R"(ZANDOR_LOG::{"level":"verbose","message":"v"})", McpLogEntry{"", "verbose", "v", "/p"}},
      {R"(ZANDOR_LOG::{"level":"","message":7,"timestamp":1})", McpLogEntry{"", "", "", "/p"}},
      {R"(ZANDOR_LOG::{"level":3,"message":"Error: kept"})", McpLogEntry{"", "info", "Error: kept", "/p"}},
      {R"(ZANDOR_LOG::{"message":"a\"b","level":"w","message":"last\u00e9"})",
       McpLogEntry{"", "w", "last\u00e9", "/p"}},
      {R"(ZANDOR_LOG::{"message":"first","message":"last","timestamp":"t","level":"debug"})",
       McpLogEntry{"t", "debug", "last", "/p"}},
      {R"(ZANDOR_LOG::[1,2])", McpLogEntry{"", "info", "", "/p"}},
      {R"(ZANDOR_LOG::not json)", std::nullopt},
      {R"(ZANDOR_LOG::{"message":"m"} trailing)", std::nullopt},
      {R"( ZANDOR_LOG::{"message":"failed"})",
       McpLogEntry{"2023-11-14T22:13:20.123Z", "error", R"(ZANDOR_LOG::{"message":"failed"})", "/p"}},
  };
  for (const Case& c : cases) {
    Reader r;
    r.line(c.line);
    auto entries = r.entries();
    if (!c.entry) {
      EXPECT_TRUE(entries.empty()) << c.line;
      continue;
    }
    ASSERT_EQ(entries.size(), 1u) << c.line;
    // `std::tie` holds references, so both entries must outlive the comparison; they do, as locals
    // of the loop.
    auto fields = [](const McpLogEntry& e) { return std::tie(e.timestamp, e.level, e.message, e.project_path); };
    EXPECT_EQ(fields(entries[0]), fields(*c.entry)) << c.line;
  }
}

TEST(ServerLog, TimestampsAreUtcWithMillisecondsAndEntriesWithoutProjectOmitIt) {
  struct Case {
    std::uint64_t ms;
    const char* text;
  };
  // The epoch itself, a leap day in a century year, and the last millisecond of February 2100,
  // which is not a leap year. The small millisecond values also check the zero padding.
  const Case cases[] = {{0, "1970-01-01T00:00:00.000Z"},
                        {951782400007, "2000-02-29T00:00:00.007Z"},
                        {4107542399999, "2100-02-28T23:59:59.999Z"}};
  for (const Case& c : cases) {
    Reader r(std::nullopt);
    r.now = c.ms;
    r.line("ready");
    ASSERT_EQ(r.entries().size(), 1u);
    // Comparing the exact text shows that a missing project leaves its key out instead of writing
    // null.
    EXPECT_EQ(get_logs_text(r.logs, 0),
              std::string(R"([[{"timestamp":")") + c.text + R"(","level":"info","message":"ready"}],1])");
  }
}

TEST(ServerLog, TheCapKeepsTheNewestAndPositionsKeepCounting) {
  test::Backend backend;
  auto logs = backend.app_state().mcp_logs;
  auto line = [](int n) { return McpLogEntry{"t", "info", "line " + std::to_string(n), std::nullopt}; };
  for (int n = 1; n <= 1500; ++n) append_log_entry(logs, line(n));

  json all = backend.call("mcp_get_logs").value();
  ASSERT_EQ(all[0].size(), 1000u);
  EXPECT_EQ(all[0][0]["message"], "line 501");
  EXPECT_EQ(all[0][999]["message"], "line 1500");
  EXPECT_EQ(all[1], 1500);
  EXPECT_EQ(backend.call("mcp_get_logs", {{"sinceIndex", nullptr}}).value(), all);
  EXPECT_EQ(backend.call("mcp_get_logs", {{"sinceIndex", 3}}).value(), all);  // below the oldest kept entry

  // Paging from the last position sees only the new lines, also after the cap is reached.
  EXPECT_EQ(backend.call("mcp_get_logs", {{"sinceIndex", 1500}}).value(), json::parse("[[],1500]"));
  for (int n = 1501; n <= 1503; ++n) append_log_entry(logs, line(n));
  json page = backend.call("mcp_get_logs", {{"sinceIndex", 1500}}).value();
  ASSERT_EQ(page[0].size(), 3u);
  EXPECT_EQ(page[0][0]["message"], "line 1501");
  EXPECT_EQ(page[1], 1503);
  json middle = backend.call("mcp_get_logs", {{"sinceIndex", 1200}}).value();
  ASSERT_EQ(middle[0].size(), 303u);
  EXPECT_EQ(middle[0][0]["message"], "line 1201");
  // A position past the end gives an empty page with the current total, while a negative one is
  // refused.
  EXPECT_EQ(backend.call("mcp_get_logs", {{"sinceIndex", 99999}}).value(), json::parse("[[],1503]"));
  EXPECT_FALSE(backend.call("mcp_get_logs", {{"sinceIndex", -1}}).ok);

  EXPECT_EQ(backend.call("mcp_clear_logs").text, "null");
  // Clearing also resets the count, so positions obtained earlier no longer point at the same
  // entries.
  EXPECT_EQ(backend.call("mcp_get_logs").text, "[[],0]");
  append_log_entry(logs, line(1));
  EXPECT_EQ(backend.call("mcp_get_logs").value()[1], 1);
}

// The answer to a read from 0 of a full log of long lines holds no more than its own text, also
// when its lines are written with escapes (JSON records, quotes, tabs, control characters).
TEST(ServerLog, AFullLogIsAnsweredWithOneCopyOfItsEntries) {
  auto plain = [](std::size_t n) { return std::string(kMaxLogLineBytes, 'a' + n % 26); };
  auto escaped = [](std::size_t n) {
    // The literal is broken after `\x01` because a hex escape takes in as many hex digits as
    // follow, and would swallow the "ca" of "caf".
    std::string record = "{\"k\":\"v\\\\" + std::to_string(n) + "\"}\t\x01" "caf\xC3\xA9 ";
    std::string line;
    while (line.size() + record.size() <= kMaxLogLineBytes) line += record;
    return line;
  };
  // The two lambdas have different types, so both are wrapped in `std::function` to fit in one
  // list.
  for (const auto& message_of : {std::function<std::string(std::size_t)>(plain), std::function<std::string(std::size_t)>(escaped)}) {
    auto logs = std::make_shared<shell::Locked<McpLogList>>();
    McpLogEntry last;
    for (std::size_t n = 0; n < kMaxLogEntries; ++n) {
      last = McpLogEntry{"2024-01-01T00:00:00.000Z", "info", message_of(n), std::string("/projects/p"),
                         std::string("c-1"), std::string("srv \"one\"")};
      append_log_entry(logs, last);
    }
    // Started once the log is full, so that it measures the building of the answer and not the
    // entries already stored.
    test::AllocationPeak peak;
    std::string text = get_logs_text(logs, 0);
    EXPECT_GT(text.size(), kMaxLogEntries * last.message.size());
    // The allowance over the answer's own size is 1 MiB. The messages take roughly 1000 times 64
    // KiB, so a second copy of them would go far beyond it.
    EXPECT_LT(peak.bytes(), text.size() + 1024 * 1024) << "answer " << text.size() << ", peak " << peak.bytes();
    json read = json::parse(text);
    ASSERT_EQ(read[0].size(), kMaxLogEntries);
    EXPECT_EQ(read[0][kMaxLogEntries - 1],
              json({{"timestamp", "2024-01-01T00:00:00.000Z"}, {"level", "info"}, {"message", last.message},
                    {"project_path", "/projects/p"}, {"connection_id", "c-1"}, {"server_name", "srv \"one\""}}));
    EXPECT_EQ(read[1], kMaxLogEntries);
  }
}

TEST(ServerLog, LinesThatCrossReadsStayWhole) {
  LineSplitter splitter;
  std::vector<std::string> lines;
  // Copies the view into a string, so that the collected lines do not depend on the splitter's
  // buffer.
  auto collect = [&](std::string_view line) { lines.emplace_back(line); };
  splitter.feed("first li", collect);
  splitter.feed("ne\nsecond\nca", collect);
  splitter.feed("f\xC3", collect);
  splitter.feed("\xA9\n\nlast", collect);
  // The two bytes of é arrive in separate chunks and come out joined. An empty line is passed on
  // as an empty string, and "last" is held back because no line feed has ended it.
  EXPECT_EQ(lines, (std::vector<std::string>{"first line", "second", "caf\xC3\xA9", ""}));
  splitter.finish(collect);
  EXPECT_EQ(lines.back(), "last");
  // The first `finish` handed over the remainder, so a second one has nothing to add and the count
  // stays at five.
  splitter.finish(collect);
  EXPECT_EQ(lines.size(), 5u);
}

}  // namespace
}  // namespace md::mcp
