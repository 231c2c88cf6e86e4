/*
 * Reads a server's error stream in blocks, splits it into lines and passes each non-blank one to
 * the tail, to the echo and then, by its content, to the OAuth discovery handlers, the server log
 * or both. The echo is gathered in a buffer and written once per block, or earlier when a handler
 * is about to run, so that it comes out before the handler's own output. The thread class runs one
 * such reader and ends it by cancelling the stream.
 */
#include "mcp/server_log_reader.h"

#include <thread>

#include "mcp/line_splitter.h"
#include "mcp/log_lines.h"
#include "mcp/oauth_discovery.h"
#include "mcp/server_log.h"
#include "platform/clock.h"
#include "util/redaction.h"
#include "util/text.h"
#include "util/unicode_space.h"

namespace md::mcp {
namespace {

constexpr std::string_view kStructuredPrefix = "ZANDOR_LOG::";
// Bytes asked of the stream per read; lines that cross reads stay whole.
constexpr std::size_t kReadBytes = 64 * 1024;

}  // namespace

std::function<std::uint64_t()> ServerLogReaderInputs::platform_clock() { return platform::unix_time_ms; }

ServerStderrReader::ServerStderrReader(ServerLogReaderInputs inputs) : inputs_(std::move(inputs)) {}

ServerStderrReader::~ServerStderrReader() { flush_echo(); }

void ServerStderrReader::flush_echo() {
  if (echo_.empty()) return;
  echo_.pop_back();  // log_out ends the text with its own line feed
  log_out(echo_);
  echo_.clear();
}

void ServerStderrReader::line(std::string_view text) {
  std::string_view trimmed = trim_unicode_space(text);
  if (trimmed.empty()) return;
  if (inputs_.tail) inputs_.tail->add(trimmed);
  echo_ += "[MCP STDERR] ";
  echo_ += terminal_safe(printable_text(text, redacted_), shown_);
  echo_ += '\n';
  // A marker line goes to its handler and gets no log entry. The structured prefix is looked for
  // in the untrimmed text, so a line with spaces before it is logged as a plain one.
  if (contains(trimmed, kOAuthOpenMarker)) {
    flush_echo();
    handle_oauth_marker_line(trimmed, DiscoveryContext{inputs_.project_path, inputs_.discoveries, inputs_.app});
  } else if (starts_with(text, kStructuredPrefix)) {
    structured_line(text.substr(kStructuredPrefix.size()));
  } else {
    append(plain_log_entry(trimmed, timestamps_.format(inputs_.clock()), inputs_.project_path));
  }
}

void ServerStderrReader::structured_line(std::string_view record_text) {
  std::optional<McpLogEntry> entry = plain_structured_entry(record_text, inputs_.project_path);
  if (!entry) {
    auto record = read_json_strict(record_text);
    if (!record) return;  // dropped after its echo
    entry = structured_log_entry(record->value, inputs_.project_path);
  }
  // Unlike a marker line, a record that mentions discovery is also logged.
  if (mentions_discovery_server(entry->message)) {
    flush_echo();
    handle_discovery_message(entry->message, DiscoveryContext{inputs_.project_path, inputs_.discoveries, inputs_.app});
  }
  append(std::move(*entry));
}

void ServerStderrReader::append(McpLogEntry entry) {
  entry.connection_id = inputs_.connection_id;
  entry.server_name = inputs_.server_name;
  append_log_entry(inputs_.logs, std::move(entry));
}

void ServerStderrReader::read_all() {
  LineSplitter lines(kMaxLogLineBytes);
  std::string buffer(kReadBytes, '\0');
  auto on_line = [this](std::string_view raw, std::size_t dropped) {
    // A cut line has lost its real end, so a carriage return at the end of the kept part is not
    // removed.
    if (dropped > 0) return line(utf8_lossy(raw) + truncation_mark(dropped));
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    // Decoding waits for the whole line, so a character split between two reads stays intact.
    if (is_valid_utf8(raw)) return line(raw);  // no copy
    line(utf8_lossy(raw));
  };
  while (true) {
    auto n = inputs_.stream->read(buffer.data(), buffer.size());
    if (!n || *n == 0) break;
    lines.feed(std::string_view(buffer.data(), *n), on_line);
    flush_echo();
  }
  // This delivers a last line without a line feed. The tail is finished after it, so that whoever
  // waits for the stream's end finds that line already added.
  lines.finish(on_line);
  flush_echo();
  inputs_.stream->close();
  if (inputs_.tail) inputs_.tail->finish();
}

void read_server_stderr(ServerLogReaderInputs inputs) {
  ServerStderrReader reader(std::move(inputs));
  reader.read_all();
}

// The stream is copied before the inputs move into the thread. Members are initialised in the
// order of their declaration, so stream_ must stay declared before thread_.
ServerLogReaderThread::ServerLogReaderThread(ServerLogReaderInputs inputs)
    : stream_(inputs.stream),
      thread_([inputs = std::move(inputs)]() mutable { read_server_stderr(std::move(inputs)); }) {}

ServerLogReaderThread::~ServerLogReaderThread() { stop(); }

void ServerLogReaderThread::stop() {
  // Cancelling comes first: a join alone would wait for as long as another process keeps the write
  // end open.
  if (stream_) stream_->cancel();
  if (thread_.joinable()) thread_.join();
}

}  // namespace md::mcp
