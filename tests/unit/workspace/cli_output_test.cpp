/*
 * Tests how the output of a child process becomes "cli-output" events. Shell scripts produce exact
 * bytes on both streams, stream_child_output turns them into lines, and a recording application
 * keeps the events for comparison. Lines of standard output come first, followed by those of
 * standard error with the type a classifier gives them. The line splitter is also fed directly, to
 * control where its chunks break.
 */
#include <gtest/gtest.h>

#include "lib/workspace/cli_output.h"
#include "lib/workspace/output_lines.h"
#include "platform/clock.h"
#include "workspace_support.h"

namespace md {
namespace {

using test::OutputLine;

// Both outputs are pipes for the caller to read, and standard input is null so that a script which
// reads it gets end of file instead of waiting.
platform::Child start_shell(const std::string& script) {
  platform::ProcessSpec spec;
  spec.program = "/bin/sh";
  spec.args = {"-c", script};
  spec.stdin_mode = platform::StdioMode::null;
  spec.stdout_mode = platform::StdioMode::pipe;
  spec.stderr_mode = platform::StdioMode::pipe;
  auto child = platform::spawn(spec);
  EXPECT_TRUE(child) << child.error();
  return std::move(child.value());
}

std::vector<OutputLine> stream(const std::string& script, const StderrClassifier& classify = classify_creation_stderr) {
  auto app = std::make_shared<test::RecordingApp>();
  auto child = start_shell(script);
  // The output is drained before the wait: a child blocked on a full pipe would never exit.
  stream_child_output(app, child, classify);
  EXPECT_TRUE(child.wait());
  return test::cli_lines(*app);
}

TEST(CliOutput, PayloadKeysInOrderWithMillisecondTimestamp) {
  auto app = std::make_shared<test::RecordingApp>();
  // Reading the clock on both sides of the call bounds the timestamp, which cannot be compared
  // exactly; the rest of the payload is matched as a prefix.
  auto before = platform::unix_time_ms();
  emit_cli_output(app, "Verifying project...", "info");
  auto after = platform::unix_time_ms();
  auto events = app->events_named("cli-output");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].target, "app");
  EXPECT_EQ(events[0].payload.rfind(R"({"line":"Verifying project...","stream_type":"info","timestamp":)", 0), 0u)
      << events[0].payload;
  auto stamp = json::parse(events[0].payload)["timestamp"].get<std::uint64_t>();
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, after);
  emit_cli_output(nullptr, "no application", "info");  // nothing to emit to: returns normally
}

TEST(CliOutput, LinesOfAChild) {
  std::string long_line(9000, 'x');
  // The backslashes reach the shell unchanged, and its printf makes the bytes: \377 becomes FF,
  // and \303\274 becomes ü. A line that is not valid UTF-8 is dropped alone; the lines around it
  // still arrive.
  struct Case {
    const char* name;
    std::string script;
    std::vector<OutputLine> expected;
  } cases[] = {
      {"CR LF and LF", R"(printf 'a\r\nb\n')", {{"a", "stdout"}, {"b", "stdout"}}},
      {"only one CR removed", R"(printf 'a\r\r\n')", {{"a\r", "stdout"}}},
      {"lone CR does not end a line", R"(printf 'a\rb\n')", {{"a\rb", "stdout"}}},
      {"last line without LF", R"(printf 'a\nb')", {{"a", "stdout"}, {"b", "stdout"}}},
      {"last line keeps its CR", R"(printf 'a\r')", {{"a\r", "stdout"}}},
      {"empty lines", R"(printf '\n\nz\n')", {{"", "stdout"}, {"", "stdout"}, {"z", "stdout"}}},
      {"invalid UTF-8 skipped", R"(printf 'ok\n\377bad\ntoo\n')", {{"ok", "stdout"}, {"too", "stdout"}}},
      {"UTF-8 kept", "printf 'gr\\303\\274n\\n'", {{"gr\xc3\xbcn", "stdout"}}},
      {"line over the read buffer", "printf '" + long_line + "\\n'", {{long_line, "stdout"}}},
      {"nothing", "true", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(stream(c.script), c.expected) << c.name;
}

TEST(CliOutput, SplitterJoinsLinesAcrossChunks) {
  std::vector<std::string> lines;
  OutputLineSplitter splitter;
  auto on_line = [&](std::string_view l) { lines.emplace_back(l); };
  // The CR ending the second chunk belongs to a CR LF completed by the third, so "abc" comes out
  // clean. "de" is followed by two CRs and loses only the last, and "tail" has no LF and comes out
  // of finish().
  for (std::string_view chunk : {"ab", "c\r", "\nd", "", "e\r", "\r", "\n", "tail"}) splitter.feed(chunk, on_line);
  splitter.finish(on_line);
  EXPECT_EQ(lines, (std::vector<std::string>{"abc", "de\r", "tail"}));
}

TEST(CliOutput, StandardErrorFollowsStandardOutputWithItsClassification) {
  std::string script = R"(echo out1; echo 'npm warn deprecated' >&2; echo 'an error and a warn' >&2;
                         echo 'Error: boom' >&2; echo 'ERROR WARN' >&2; echo 'plain' >&2; echo out2)";
  // The install classifier prefers "warn" when a line holds both words, while the creation
  // classifier below knows only "error". Both respect case: "Error" counts, "ERROR" does not. out2
  // is written last but listed before the error lines.
  EXPECT_EQ(stream(script, classify_install_stderr),
            (std::vector<OutputLine>{{"out1", "stdout"},
                                     {"out2", "stdout"},
                                     {"npm warn deprecated", "warn"},
                                     {"an error and a warn", "warn"},
                                     {"Error: boom", "error"},
                                     {"ERROR WARN", "stderr"},
                                     {"plain", "stderr"}}));
  EXPECT_EQ(stream(script, classify_creation_stderr),
            (std::vector<OutputLine>{{"out1", "stdout"},
                                     {"out2", "stdout"},
                                     {"npm warn deprecated", "stderr"},
                                     {"an error and a warn", "error"},
                                     {"Error: boom", "error"},
                                     {"ERROR WARN", "stderr"},
                                     {"plain", "stderr"}}));
}

TEST(CliOutput, MuchStandardErrorWhileStandardOutputIsOpenDoesNotStall) {
  // A megabyte of error lines before the first output line: the error pipe fills long before
  // standard output ends unless it is drained meanwhile.
  auto lines = stream(R"(i=0; while [ $i -lt 16384 ]; do
      echo 'eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee' >&2; i=$((i+1)); done; echo done)");
  // 16384 lines of 63 letters and an LF make 1048576 bytes, plus the one line of standard output.
  ASSERT_EQ(lines.size(), 16385u);
  EXPECT_EQ(lines.front(), (OutputLine{"done", "stdout"}));
  EXPECT_EQ(lines.back().stream_type, "stderr");
  EXPECT_EQ(lines.back().line.size(), 63u);
}

}  // namespace
}  // namespace md
