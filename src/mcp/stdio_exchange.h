#pragma once
// The message exchange of one stdio connection. A reader thread on the server's standard output
// matches replies to waiting requests by id; notifications and lines that are not JSON are only
// logged; requests from the server are answered at once. Writes go through one lock.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "mcp/jsonrpc_records.h"
#include "platform/process.h"
#include "util/result.h"

namespace md::mcp {

inline constexpr const char* kEmptyResponseText = "Empty response from MCP server (process may have exited)";

class StdioExchange : public std::enable_shared_from_this<StdioExchange> {
 public:
  explicit StdioExchange(std::unique_ptr<platform::PipeWriter> input);

  // Starts the reader thread over the server's standard output; it ends with that stream.
  void start_reader(std::unique_ptr<platform::PipeReader> output);

  // Writes the request `line` and waits at most `limit` for the reply whose id equals `id`.
  // Answers the reply as the interface gets it.
  Result<std::string> request(const json& id, const std::string& method, const std::string& line,
                              std::chrono::milliseconds limit);
  // Writes one line (a line feed is added); the failure says whether the write or the flush of
  // a buffered writer would have failed.
  Result<void> send(const std::string& line);

  // Closes the server's input and fails every waiting request with `reason`; later requests
  // fail with it too.
  void close(const std::string& reason);

  bool output_ended();

 private:
  struct Waiter {
    std::optional<Result<std::string>> outcome;
  };

  void read_output(std::unique_ptr<platform::PipeReader> output);
  void handle_line(std::string_view line);
  void complete(const std::string& id_key, Result<std::string> outcome);
  void end_output();
  void answer_in_background(std::string line);
  void forget(const std::string& id_key, const std::shared_ptr<Waiter>& waiter);

  std::mutex write_mutex_;
  std::unique_ptr<platform::PipeWriter> input_;
  std::optional<std::string> closed_reason_;  // under write_mutex_

  std::mutex wait_mutex_;
  std::condition_variable replied_;
  std::map<std::string, std::deque<std::shared_ptr<Waiter>>> waiting_;  // by the id's JSON text
  bool output_ended_ = false;
  std::optional<std::string> close_text_;  // under wait_mutex_
};

}  // namespace md::mcp
