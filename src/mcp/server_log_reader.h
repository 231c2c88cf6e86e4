#pragma once
// The reader of a stdio server's error stream, on a thread of its own. It drains the stream so
// that a chatty server never blocks, echoes each line as "[MCP STDERR]", and turns it into a
// server-log entry or an OAuth discovery announcement. A line that crosses reads stays one line.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "mcp/connection_records.h"
#include "mcp/server_error_tail.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "shell/app_handle.h"

namespace md::mcp {

struct ServerLogReaderInputs {
  std::shared_ptr<platform::PipeReader> stream;
  SharedLogList logs;
  SharedDiscoveries discoveries;
  std::optional<shell::AppHandle> app;
  std::optional<std::string> project_path;
  // Given to every entry, so that a line without a project still names its server.
  std::optional<std::string> connection_id;
  std::optional<std::string> server_name;
  std::shared_ptr<ServerErrorTail> tail;  // when set, gets every line and the stream's end
  std::function<std::uint64_t()> clock = platform_clock();  // milliseconds since 1970, UTC

  static std::function<std::uint64_t()> platform_clock();
};

class ServerStderrReader {
 public:
  explicit ServerStderrReader(ServerLogReaderInputs inputs);
  ~ServerStderrReader();  // writes out the echo lines still held

  // Reads the stream to its end (or a failed read); the rest after the last line feed is a line.
  void read_all();
  // One whole line of the stream, decoded, without its line end.
  void line(std::string_view text);
  // The echo lines of one read go out in one write, before any other line of the reader.
  void flush_echo();

 private:
  void structured_line(std::string_view record_text);
  void append(McpLogEntry entry);

  ServerLogReaderInputs inputs_;
  std::string echo_;
  std::string redacted_;  // an echo line's redacted text
  std::string shown_;     // an echo line's escaped text
  platform::Iso8601Formatter timestamps_;
};

// The thread's body: returns when the stream ends or a read fails.
void read_server_stderr(ServerLogReaderInputs inputs);
// The thread of one reader; its owner stops it.
class ServerLogReaderThread {
 public:
  explicit ServerLogReaderThread(ServerLogReaderInputs inputs);
  ~ServerLogReaderThread();  // stops it
  ServerLogReaderThread(const ServerLogReaderThread&) = delete;
  ServerLogReaderThread& operator=(const ServerLogReaderThread&) = delete;

  // Reads what the stream still holds, ends the reader (whoever else holds the stream's write
  // end) and waits for it.
  void stop();

 private:
  std::shared_ptr<platform::PipeReader> stream_;
  std::thread thread_;
};

}  // namespace md::mcp
