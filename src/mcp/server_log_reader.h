#pragma once
// The reader of a stdio server's error stream, on a thread of its own. It drains the stream so
// that a chatty server never blocks, and echoes each line as "[MCP STDERR]".
#include <memory>
#include <optional>
#include <string>

#include "mcp/connection_records.h"
#include "platform/process.h"
#include "shell/app_handle.h"

namespace md::mcp {

struct ServerLogReaderInputs {
  std::unique_ptr<platform::PipeReader> stream;
  SharedLogList logs;
  SharedDiscoveries discoveries;
  std::optional<shell::AppHandle> app;
  std::optional<std::string> project_path;
};

// The thread's body: returns when the stream ends or a read fails.
void read_server_stderr(ServerLogReaderInputs inputs);
// Starts read_server_stderr on a new thread that is not joined.
void start_server_log_reader(ServerLogReaderInputs inputs);

}  // namespace md::mcp
