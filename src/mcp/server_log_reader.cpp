#include "mcp/server_log_reader.h"

#include <thread>

#include "mcp/line_splitter.h"
#include "mcp/log_lines.h"
#include "util/text.h"
#include "util/unicode_space.h"

namespace md::mcp {

void read_server_stderr(ServerLogReaderInputs inputs) {
  LineSplitter lines;
  char buffer[4096];
  auto on_line = [](std::string_view raw) {
    std::string line = utf8_lossy(raw);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (trim_unicode_space(line).empty()) return;
    log_out("[MCP STDERR] " + line);
  };
  while (true) {
    auto n = inputs.stream->read(buffer, sizeof buffer);
    if (!n || *n == 0) break;
    lines.feed(std::string_view(buffer, *n), on_line);
  }
  lines.finish(on_line);
  inputs.stream->close();
}

void start_server_log_reader(ServerLogReaderInputs inputs) {
  std::thread([inputs = std::move(inputs)]() mutable { read_server_stderr(std::move(inputs)); }).detach();
}

}  // namespace md::mcp
