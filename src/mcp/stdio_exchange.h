#pragma once
// The message exchange of one stdio connection. A reader thread on the server's standard output
// matches replies to waiting requests by id; notifications are only logged; a line that cannot be
// read fails the request whose id a tolerant scan finds in it, else the one waiting request when
// the line may be its reply (never for a line with a "method" member); a line past the length
// limit fails only the request its head names, or every waiting request when its head names
// none but may be a reply; requests from the server are answered at once. Nothing
// here blocks its caller: what the pipe takes at once is written at once, and the rest of the
// line (and every later line) in order by a writer thread.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "mcp/jsonrpc_records.h"
#include "platform/process.h"
#include "util/deadline_timer.h"
#include "util/done_signal.h"
#include "util/result.h"

namespace md::mcp {

inline constexpr const char* kEmptyResponseText = "Empty response from MCP server (process may have exited)";
// The buffer size asked for a server's input and output pipes, and what one read of its output
// takes: a message of up to a mebibyte crosses in one write and is read in one piece.
inline constexpr std::size_t kServerPipeBytes = 1024 * 1024;

class StdioExchange : public std::enable_shared_from_this<StdioExchange> {
 public:
  // Called once with the reply (as the interface gets it) or the failure, on whichever thread
  // settles it: the caller's, the reader's, the writer's or the timer's. It must not block.
  using ReplyDone = std::function<void(Result<std::string>)>;
  using WriteDone = std::function<void(Result<void>)>;
  // Told of a line refused for its length as it passes the limit, with its excerpt (credentials
  // redacted), on the reader thread.
  using RefusedLineNote = std::function<void(const std::string& excerpt)>;

  // A line longer than `max_line` bytes is dropped; it fails the request its head names. The
  // values read from one line may take `max_value_bytes` of memory.
  StdioExchange(std::unique_ptr<platform::PipeWriter> input, std::size_t max_line,
                std::size_t max_value_bytes = std::size_t(128) << 20, RefusedLineNote note_refused_line = {});
  ~StdioExchange();  // stops the threads

  // Starts the reader thread over the server's standard output (it ends with that stream) and
  // the writer thread (it ends on close).
  void start(std::unique_ptr<platform::PipeReader> output);
  // The server process has exited: what its output still holds is read, then every waiting and
  // later request fails with `exit_text`, even while a child of the server keeps the output open.
  void server_exited(std::string exit_text);
  // Waits up to `limit` until the server's output has ended and the requests that waited on it
  // have been answered (with their replies or the failure). Answers whether that happened.
  bool wait_output_answered(std::chrono::milliseconds limit);
  // After `close`: ends the reader (at once, whoever holds the output) and waits for both threads.
  void stop();

  // Writes the request `line` and answers the reply whose id equals `id`, or fails after `limit`.
  void request_async(const json& id, const std::string& method, std::string line, std::chrono::milliseconds limit,
                     ReplyDone done);
  // Writes one line (a line feed is added); the failure says whether the write or the flush of
  // a buffered writer would have failed.
  void send_async(std::string line, WriteDone done);

  // Closes the server's input (after a write in progress) and fails every waiting request and
  // queued write with `reason`; later calls fail with it too.
  void close(const std::string& reason);
  // Whether `close` was called (the connection is being ended by its owner).
  bool closed();

 private:
  struct Waiter {
    ReplyDone done;
    std::optional<DeadlineTimer::Handle> deadline;  // under wait_mutex_
  };
  struct QueuedWrite {
    std::string bytes;
    std::size_t written = 0;  // the part the caller's thread already wrote
    WriteDone done;
  };

  struct Settled {
    std::shared_ptr<Waiter> waiter;
    Result<std::string> outcome;
  };

  void read_output();
  void handle_line(std::string_view line);
  // One message, or the messages one line holds one after another.
  void handle_text(std::string_view text);
  void handle_message(const StrictJson& parsed, std::string_view text);
  void refuse_overlong(std::string_view head);
  void log_refused_line(std::size_t bytes);
  // Takes the reply's waiter; it is answered with the others of the same read.
  void complete(const std::string& id_key, Result<std::string> outcome);
  void answer_settled();  // on the reader thread
  void fail_waiting(const std::string& text);
  void fail_lone_waiter(const std::string& text);
  void end_output();
  bool take(const std::string& id_key, const std::shared_ptr<Waiter>& waiter);  // under wait_mutex_
  // Fails the waiter with `text` at `due` unless it was answered before.
  DeadlineTimer::Handle schedule_deadline(const std::string& id_key, const std::shared_ptr<Waiter>& waiter,
                                          DeadlineTimer::Clock::time_point due, std::string text);
  // A request whose line could not be written: it fails with the server's exit once that is
  // known, else shortly with the write's failure.
  void write_failed(const std::string& id_key, const std::shared_ptr<Waiter>& waiter, Result<void> failure);
  void drain_writes();
  static Result<void> write_failure(std::size_t line_size, const std::string& error);

  const std::size_t max_line_;
  const std::size_t max_value_bytes_;
  const RefusedLineNote note_refused_line_;
  std::string refused_head_;  // the excerpt of the overlong line being dropped (reader thread)
  std::unique_ptr<platform::PipeReader> output_;
  std::thread reader_;
  std::thread writer_;
  std::vector<Settled> settled_;  // the reader's replies of one read, answered after it

  std::mutex write_mutex_;
  std::unique_ptr<platform::PipeWriter> input_;
  std::condition_variable write_wanted_;
  // Under write_mutex_:
  std::deque<QueuedWrite> queued_;
  bool writing_ = false;  // the writer thread has a line on the pipe
  std::optional<std::string> closed_reason_;

  std::mutex wait_mutex_;
  std::map<std::string, std::deque<std::shared_ptr<Waiter>>> waiting_;  // by the id's JSON text
  bool output_ended_ = false;
  DoneSignal output_answered_;  // end_output has answered the waiting requests
  std::optional<std::string> close_text_;  // under wait_mutex_
  std::optional<std::string> exit_text_;   // under wait_mutex_
  std::condition_variable exit_noted_;
};

}  // namespace md::mcp
