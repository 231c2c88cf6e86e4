#include "mcp/stdio_exchange.h"

#include <algorithm>
#include <condition_variable>
#include <thread>

#include "mcp/line_splitter.h"
#include "mcp/log_lines.h"
#include "mcp/server_requests.h"
#include "util/json_scan.h"
#include "util/redaction.h"
#include "util/text.h"
#include "util/unicode_space.h"

namespace md::mcp {
namespace {

// Requests shorter than the writer's 8192-byte buffer fail when flushed, longer ones when written.
constexpr std::size_t kWriterBuffer = 8192;
// How long an ended output or a refused write waits for the server's exit to be noted: the pipes
// close as the process ends, a moment before its exit can be read.
constexpr std::chrono::milliseconds kExitNoteWait{1000};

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

StdioExchange::StdioExchange(std::unique_ptr<platform::PipeWriter> input, std::size_t max_line,
                             std::size_t max_value_bytes, RefusedLineNote note_refused_line)
    : max_line_(max_line),
      max_value_bytes_(max_value_bytes),
      note_refused_line_(std::move(note_refused_line)),
      input_(std::move(input)) {}

StdioExchange::~StdioExchange() {
  close("Connection closed");
  stop();
}

void StdioExchange::start(std::unique_ptr<platform::PipeReader> output) {
  output_ = std::move(output);
  reader_ = std::thread([this] { read_output(); });
  writer_ = std::thread([this] { drain_writes(); });
}

void StdioExchange::server_exited(std::string exit_text) {
  bool output_ended = false;
  {
    std::lock_guard lock(wait_mutex_);
    exit_text_ = exit_text;
    output_ended = output_ended_;
  }
  exit_noted_.notify_all();
  if (output_ended) fail_waiting(exit_text);  // those that came after the output had ended
  if (output_) output_->cancel();
}

void StdioExchange::stop() {
  if (output_) output_->cancel();
  for (std::thread* thread : {&reader_, &writer_}) {
    if (thread->joinable() && thread->get_id() != std::this_thread::get_id()) thread->join();
  }
}

void StdioExchange::read_output() {
  LineSplitter lines(max_line_, OverlongHead::released);
  auto buffer = std::make_unique_for_overwrite<char[]>(kServerPipeBytes);
  auto on_line = [this](std::string_view line, std::size_t dropped) {
    if (dropped == 0) return handle_line(line);
    log_refused_line(max_line_ + dropped);  // refused as it passed the limit
  };
  auto on_overflow = [this](std::string_view head) { refuse_overlong(head); };
  while (true) {
    auto n = output_->read(buffer.get(), kServerPipeBytes);
    if (!n || *n == 0) break;
    lines.feed(std::string_view(buffer.get(), *n), on_line, on_overflow);
    answer_settled();
  }
  lines.finish(on_line);
  answer_settled();
  output_->close();
  end_output();
}

// The log lines of the read go out in one write, then its callers are woken.
void StdioExchange::answer_settled() {
  flush_log_out();
  for (Settled& settled : settled_) settled.waiter->done(std::move(settled.outcome));
  settled_.clear();
}

// Only the call its head names fails; when the head names none but may be a reply (its id comes
// after the cut), every waiting call fails at once, since any may be the one. The note goes to
// the server log; the head is let go once this returns.
void StdioExchange::refuse_overlong(std::string_view head) {
  head = without_byte_order_mark(head);
  refused_head_ = printable_excerpt(head);
  if (note_refused_line_) note_refused_line_(refused_head_);
  const std::string text = "Failed to read response: reply line exceeds " + std::to_string(max_line_) + " bytes";
  auto target = unreadable_reply_target(head, /*cut=*/true);
  if (target.id_key) return complete(*target.id_key, fail(text));
  if (target.may_answer_lone_call) fail_waiting(text);
}

void StdioExchange::log_refused_line(std::size_t bytes) {
  std::string shown;
  log_out_held("[MCP RX] ", terminal_safe("Refused a line of " + std::to_string(bytes) + " bytes (the limit is " +
                                               std::to_string(max_line_) + "): " + refused_head_,
                                           shown));
  refused_head_.clear();
}

void StdioExchange::handle_line(std::string_view raw) {
  // A byte-order mark before a message is skipped, as a JSON reader may.
  std::string_view line = trim_unicode_space(without_byte_order_mark(trim_unicode_space(raw)));
  if (line.empty()) return;
  std::string decoded;
  if (!is_valid_utf8(line)) decoded = utf8_lossy(line);  // invalid bytes become U+FFFD
  const std::string_view text = decoded.empty() ? line : std::string_view(decoded);
  log_rx_line(text);
  handle_text(text);
}

namespace {

// Messages (objects or batches) written one after another on one line, each to be read on its
// own; empty for any other line.
std::vector<std::string_view> messages_one_after_another(std::string_view text) {
  auto values = tolerant_top_level_values(text);
  for (std::string_view value : values) {
    if (value.front() != '{' && value.front() != '[') return {};
  }
  return values;
}

// A batch: an array of messages (the positional form of a reply begins with its "jsonrpc" text).
bool is_batch(const json& value) {
  if (!value.is_array() || value.empty()) return false;
  for (const json& item : value) {
    if (!item.is_object()) return false;
  }
  return true;
}

// The repeated keys of a batch's element `index`, as if it had been read alone.
std::vector<std::string> repeated_keys_of_item(const StrictJson& batch, std::size_t index) {
  const std::string prefix = "/" + std::to_string(index);
  std::vector<std::string> keys;
  for (const std::string& key : batch.repeated_keys) {
    if (starts_with(key, prefix + "/")) keys.push_back(key.substr(prefix.size()));
  }
  return keys;
}

}  // namespace

void StdioExchange::handle_text(std::string_view text) {
  if (auto reply = plain_jsonrpc_reply(text)) {  // handed on as it came, without a second JSON text
    complete(reply->id_key, std::move(reply->text));
    return;
  }
  JsonValueLimit value_limit(max_value_bytes_);
  JsonReadOptions reading = kReplyReading;
  reading.budget = &value_limit;
  auto parsed = read_json_strict(text, reading);
  if (parsed) return handle_message(*parsed, text);
  std::optional<Failure> failure;
  if (parsed.error() == value_limit.refusal()) {
    failure = fail("Failed to read response: the values of a reply line of " + std::to_string(text.size()) +
                   " bytes would take more than " + std::to_string(max_value_bytes_) + " bytes of memory");
  } else if (auto cut = error_reply_with_data_cut(text, reading)) {
    return handle_message(StrictJson{std::move(*cut), {}}, text);
  } else if (auto values = messages_one_after_another(text); values.size() > 1) {
    for (std::string_view value : values) handle_text(value);
    return;
  } else {
    failure = fail("Failed to parse response '" + printable_excerpt(text) + "': " + parsed.error());
  }
  // Unreadable: it fails the request its id names, else a call that waits alone when it may be
  // that call's reply.
  auto target = unreadable_reply_target(text);
  if (target.id_key) return complete(*target.id_key, std::move(*failure));
  if (target.may_answer_lone_call) fail_lone_waiter(failure->text);
}


void StdioExchange::handle_message(const StrictJson& parsed, std::string_view text) {
  const json& message = parsed.value;
  if (is_batch(message)) {
    for (std::size_t i = 0; i < message.size(); ++i) {
      handle_message(StrictJson{message[i], repeated_keys_of_item(parsed, i)}, to_json_text(message[i]));
    }
    return;
  }
  if (auto answer = answer_server_request(message)) {
    // Queued, never waited for: a server that is itself blocked writing its output would never
    // read it.
    std::string line = to_json_text(*answer);
    log_tx_line(line);
    send_async(std::move(line), [](Result<void>) {});
    return;
  }
  const json* id = reply_id(message);
  if (message.is_object() && !message.contains("method") && has_repeated_key(parsed, "", "id")) {
    // Whichever id came last: each call the reply names fails.
    std::vector<std::string> keys = repeated_id_keys(text);
    if (keys.empty() && id) keys.push_back(to_json_text(*id));  // a batch's element, written again
    const std::string failure = "Failed to parse response '" + quoted_excerpt(text) + "': duplicate field `id`";
    for (const std::string& key : keys) complete(key, fail(failure));
    return;
  }
  if (!id) return;  // a notification, or a reply that names no request
  if (id->is_number_integer() && *id == 0 && writes_negative_zero_id(text)) return;  // -0: no call of ours
  auto response = jsonrpc_response_from(parsed);
  if (response) {
    complete(to_json_text(*id), write_jsonrpc_response(*response));
  } else {
    complete(to_json_text(*id),
             fail("Failed to parse response '" + printable_excerpt(text) + "': " + response.error()));
  }
}

void StdioExchange::complete(const std::string& id_key, Result<std::string> outcome) {
  std::shared_ptr<Waiter> waiter;
  {
    std::lock_guard lock(wait_mutex_);
    auto it = waiting_.find(id_key);
    if (it == waiting_.end()) return;  // late, or never asked for: dropped
    waiter = it->second.front();
    if (!take(id_key, waiter)) return;
  }
  settled_.push_back({std::move(waiter), std::move(outcome)});
}

bool StdioExchange::take(const std::string& id_key, const std::shared_ptr<Waiter>& waiter) {
  auto it = waiting_.find(id_key);
  if (it == waiting_.end()) return false;
  auto found = std::find(it->second.begin(), it->second.end(), waiter);
  if (found == it->second.end()) return false;
  it->second.erase(found);
  if (it->second.empty()) waiting_.erase(it);
  if (waiter->deadline) DeadlineTimer::shared().cancel(*waiter->deadline);
  return true;
}

namespace {

// For the waiters taken out of the table at once.
template <typename Table>
void cancel_deadlines(Table& taken) {
  for (auto& [key, waiters] : taken)
    for (auto& waiter : waiters)
      if (waiter->deadline) DeadlineTimer::shared().cancel(*waiter->deadline);
}

template <typename Table>
void fail_taken(Table& taken, const std::string& text) {
  for (auto& [key, waiters] : taken)
    for (auto& waiter : waiters) waiter->done(fail(text));
}

}  // namespace

void StdioExchange::fail_waiting(const std::string& text) {
  decltype(waiting_) taken;
  {
    std::lock_guard lock(wait_mutex_);
    taken.swap(waiting_);
    cancel_deadlines(taken);
  }
  fail_taken(taken, text);
}

void StdioExchange::fail_lone_waiter(const std::string& text) {
  std::shared_ptr<Waiter> waiter;
  {
    std::lock_guard lock(wait_mutex_);
    if (waiting_.size() != 1 || waiting_.begin()->second.size() != 1) return;
    std::string id_key = waiting_.begin()->first;
    waiter = waiting_.begin()->second.front();
    if (!take(id_key, waiter)) return;
  }
  waiter->done(fail(text));
}

void StdioExchange::end_output() {
  std::string text = kEmptyResponseText;
  {
    std::unique_lock lock(wait_mutex_);
    if (!waiting_.empty()) exit_noted_.wait_for(lock, kExitNoteWait, [&] { return exit_text_ || close_text_; });
    output_ended_ = true;
    if (exit_text_) text = *exit_text_;
  }
  fail_waiting(text);
  output_answered_.set();
}

bool StdioExchange::wait_output_answered(std::chrono::milliseconds limit) { return output_answered_.wait_for(limit); }

Result<void> StdioExchange::write_failure(std::size_t line_size, const std::string& error) {
  if (line_size < kWriterBuffer) return fail("Failed to flush stdin: " + error);
  return fail("Failed to write to stdin: " + error);
}

void StdioExchange::send_async(std::string line, WriteDone done) {
  const std::size_t line_size = line.size();
  std::string bytes = std::move(line);
  bytes += '\n';
  std::optional<Result<void>> outcome;
  std::size_t written = 0;
  {
    std::lock_guard lock(write_mutex_);
    if (closed_reason_) {
      outcome = fail(*closed_reason_);
    } else if (queued_.empty() && !writing_) {  // nothing to overtake
      auto now = input_->write_available(bytes);
      if (!now) {
        outcome = write_failure(line_size, now.error());
      } else if (*now == bytes.size()) {
        outcome = Result<void>{};
      } else {
        written = *now;  // the rest goes to the writer thread, first in line
      }
    }
    if (!outcome) queued_.push_back({std::move(bytes), written, std::move(done)});
  }
  if (outcome) return done(std::move(*outcome));
  write_wanted_.notify_one();
}

// Writes the queued lines in order, waiting for room in the pipe, until the exchange is closed.
// A `close` that came during a write leaves closing the input to this thread.
void StdioExchange::drain_writes() {
  std::unique_lock lock(write_mutex_);
  while (true) {
    write_wanted_.wait(lock, [&] { return !queued_.empty() || closed_reason_; });
    if (closed_reason_) break;
    QueuedWrite next = std::move(queued_.front());
    queued_.pop_front();
    writing_ = true;
    lock.unlock();
    auto written = input_->write_all(std::string_view(next.bytes).substr(next.written));
    lock.lock();
    writing_ = false;
    if (closed_reason_) input_->close();
    lock.unlock();
    next.done(written ? Result<void>{} : write_failure(next.bytes.size() - 1, written.error()));
    lock.lock();
  }
}

DeadlineTimer::Handle StdioExchange::schedule_deadline(const std::string& id_key, const std::shared_ptr<Waiter>& waiter,
                                                      DeadlineTimer::Clock::time_point due, std::string text) {
  return DeadlineTimer::shared().schedule(due, [weak = weak_from_this(), id_key, waiter, text = std::move(text)] {
    auto self = weak.lock();
    if (!self) return;
    {
      std::lock_guard lock(self->wait_mutex_);
      waiter->deadline.reset();  // due now: nothing left to cancel
      if (!self->take(id_key, waiter)) return;
    }
    waiter->done(fail(text));
  });
}

void StdioExchange::write_failed(const std::string& id_key, const std::shared_ptr<Waiter>& waiter,
                                 Result<void> failure) {
  {
    std::lock_guard lock(wait_mutex_);
    if (!exit_text_) {
      auto it = waiting_.find(id_key);
      if (it == waiting_.end() || std::find(it->second.begin(), it->second.end(), waiter) == it->second.end()) return;
      if (waiter->deadline) DeadlineTimer::shared().cancel(*waiter->deadline);
      waiter->deadline = schedule_deadline(id_key, waiter, DeadlineTimer::Clock::now() + kExitNoteWait, failure.error());
      return;  // answered by the ended output, or by the new deadline
    }
    if (!take(id_key, waiter)) return;
    failure = fail(*exit_text_);
  }
  waiter->done(failure.failure());
}

void StdioExchange::request_async(const json& id, const std::string& method, std::string line,
                                  std::chrono::milliseconds limit, ReplyDone done) {
  const std::string id_key = to_json_text(id);
  auto waiter = std::make_shared<Waiter>(Waiter{std::move(done), std::nullopt});
  std::optional<std::string> closed;
  {
    std::lock_guard lock(wait_mutex_);
    if (close_text_ || exit_text_) {
      closed = close_text_ ? *close_text_ : *exit_text_;
    } else if (output_ended_) {
      // No reply can come: it fails with the server's exit once that is noted, else shortly.
      waiting_[id_key].push_back(waiter);
      waiter->deadline = schedule_deadline(id_key, waiter, DeadlineTimer::Clock::now() + kExitNoteWait, kEmptyResponseText);
      return;
    } else {
      waiting_[id_key].push_back(waiter);  // before writing: the reply may come at once
      waiter->deadline = schedule_deadline(id_key, waiter, DeadlineTimer::Clock::now() + limit,
                                           "Timeout waiting for response to '" + quoted_excerpt(method) + "' (no reply within " +
                                               std::to_string(limit.count()) + " ms)");
    }
  }
  if (closed) return waiter->done(fail(*closed));
  // Write callbacks run inside this exchange's own calls, so `this` is alive.
  send_async(std::move(line), [this, id_key, waiter](Result<void> written) {
    if (!written) write_failed(id_key, waiter, written.failure());
  });
}

bool StdioExchange::closed() {
  std::lock_guard lock(write_mutex_);
  return closed_reason_.has_value();
}

void StdioExchange::close(const std::string& reason) {
  std::deque<QueuedWrite> dropped;
  {
    std::lock_guard lock(write_mutex_);
    if (closed_reason_) return;
    closed_reason_ = reason;
    dropped.swap(queued_);
    if (!writing_) input_->close();  // else the writer closes it after its write
  }
  write_wanted_.notify_all();
  for (auto& write : dropped) write.done(fail(reason));
  decltype(waiting_) taken;
  {
    std::lock_guard lock(wait_mutex_);
    close_text_ = reason;
    taken.swap(waiting_);
    cancel_deadlines(taken);
  }
  fail_taken(taken, reason);
}

}  // namespace md::mcp
