#include "mcp/stdio_exchange.h"

#include <thread>

#include "mcp/line_splitter.h"
#include "mcp/log_lines.h"
#include "mcp/server_requests.h"
#include "util/text.h"
#include "util/unicode_space.h"

namespace md::mcp {
namespace {

// Requests shorter than the writer's 8192-byte buffer fail when flushed, longer ones when written.
constexpr std::size_t kWriterBuffer = 8192;

// The id of a reply: the "id" member of an object, or the second element of the positional form.
const json* reply_id(const json& message) {
  if (message.is_object()) {
    if (message.contains("method")) return nullptr;  // a request or a notification
    auto it = message.find("id");
    return it == message.end() || it->is_null() ? nullptr : &*it;
  }
  if (message.is_array() && message.size() == 4 && !message[1].is_null()) return &message[1];
  return nullptr;
}

}  // namespace

StdioExchange::StdioExchange(std::unique_ptr<platform::PipeWriter> input) : input_(std::move(input)) {}

void StdioExchange::start_reader(std::unique_ptr<platform::PipeReader> output) {
  std::thread([self = shared_from_this(), output = std::move(output)]() mutable {
    self->read_output(std::move(output));
  }).detach();
}

void StdioExchange::read_output(std::unique_ptr<platform::PipeReader> output) {
  LineSplitter lines;
  std::string buffer(64 * 1024, '\0');
  auto on_line = [this](std::string_view line) { handle_line(line); };
  while (true) {
    auto n = output->read(buffer.data(), buffer.size());
    if (!n || *n == 0) break;
    lines.feed(std::string_view(buffer.data(), *n), on_line);
  }
  lines.finish(on_line);
  output->close();
  end_output();
}

void StdioExchange::handle_line(std::string_view raw) {
  std::string_view line = trim_unicode_space(raw);
  if (line.empty()) return;
  log_out("[MCP RX] " + utf8_lossy(line));
  auto parsed = read_json_strict(line, JsonReadOptions{kMaxReplyDepth});
  if (!parsed) return;  // not JSON: logged, never a reply
  const json& message = parsed->value;
  if (auto answer = answer_server_request(message)) {
    answer_in_background(to_json_text(*answer));
    return;
  }
  const json* id = reply_id(message);
  if (!id) return;  // a notification, or a reply that names no request
  auto response = jsonrpc_response_from(*parsed);
  if (response) {
    complete(to_json_text(*id), write_jsonrpc_response(*response));
  } else {
    complete(to_json_text(*id),
             fail("Failed to parse response '" + utf8_lossy(line) + "': " + response.error()));
  }
}

void StdioExchange::complete(const std::string& id_key, Result<std::string> outcome) {
  {
    std::lock_guard lock(wait_mutex_);
    auto it = waiting_.find(id_key);
    if (it == waiting_.end()) return;  // late, or never asked for: dropped
    it->second.front()->outcome = std::move(outcome);
    it->second.pop_front();
    if (it->second.empty()) waiting_.erase(it);
  }
  replied_.notify_all();  // after unlocking, so that the woken caller does not wait for the lock
}

void StdioExchange::end_output() {
  std::lock_guard lock(wait_mutex_);
  output_ended_ = true;
  waiting_.clear();
  replied_.notify_all();
}

bool StdioExchange::output_ended() {
  std::lock_guard lock(wait_mutex_);
  return output_ended_;
}

// The reader never waits for the server's input: a server that is itself blocked writing its
// output would never read it.
void StdioExchange::answer_in_background(std::string line) {
  std::thread([self = shared_from_this(), line = std::move(line)] {
    log_out("[MCP TX] " + line);
    (void)self->send(line);
  }).detach();
}

Result<void> StdioExchange::send(const std::string& line) {
  std::lock_guard lock(write_mutex_);
  if (closed_reason_) return fail(*closed_reason_);
  std::string bytes = line + "\n";
  auto written = input_->write_all(bytes);
  if (written) return {};
  if (line.size() < kWriterBuffer) return fail("Failed to flush stdin: " + written.error());
  return fail("Failed to write to stdin: " + written.error());
}

void StdioExchange::forget(const std::string& id_key, const std::shared_ptr<Waiter>& waiter) {
  auto it = waiting_.find(id_key);
  if (it == waiting_.end()) return;
  std::erase(it->second, waiter);
  if (it->second.empty()) waiting_.erase(it);
}

Result<std::string> StdioExchange::request(const json& id, const std::string& method, const std::string& line,
                                           std::chrono::milliseconds limit) {
  const std::string id_key = to_json_text(id);
  auto waiter = std::make_shared<Waiter>();
  {
    std::lock_guard lock(wait_mutex_);
    if (close_text_) return fail(*close_text_);
    waiting_[id_key].push_back(waiter);  // before writing: the reply may come at once
  }
  auto written = send(line);
  std::unique_lock lock(wait_mutex_);
  if (!written) {
    forget(id_key, waiter);
    return written.failure();
  }
  bool done = replied_.wait_for(lock, limit, [&] { return waiter->outcome || output_ended_ || close_text_; });
  if (waiter->outcome) return std::move(*waiter->outcome);
  forget(id_key, waiter);
  if (close_text_) return fail(*close_text_);
  if (output_ended_) return fail(kEmptyResponseText);
  (void)done;
  return fail("Timeout waiting for response to '" + method + "' (no reply within " +
              std::to_string(limit.count()) + " ms)");
}

void StdioExchange::close(const std::string& reason) {
  {
    std::lock_guard lock(write_mutex_);
    closed_reason_ = reason;
    input_->close();
  }
  std::lock_guard lock(wait_mutex_);
  close_text_ = reason;
  waiting_.clear();
  replied_.notify_all();
}

}  // namespace md::mcp
