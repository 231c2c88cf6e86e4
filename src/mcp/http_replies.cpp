/*
 * Finds the JSON-RPC reply to one call among the messages a server sends, either in an
 * event-stream body or on the queue of a shared inbox. Each message is first tried as a plain
 * result reply straight from its text, and is parsed into values only when that declines it.
 * Replies are matched by the JSON text of their id, requests of the server are answered on the
 * way, and replies to other calls go to a callback or are parked in the inbox. One call at a time
 * takes messages off an inbox; the others sleep on its condition variable until a reply is parked
 * for them or the turn is free.
 */
#include "mcp/http_replies.h"

#include <algorithm>

#include "mcp/http_messages.h"
#include "mcp/jsonrpc_records.h"
#include "mcp/server_requests.h"
#include "mcp/sse_parser.h"
#include "shell/settings.h"
#include "util/json_scan.h"
#include "util/text.h"

namespace md::mcp {
namespace {

// Reads of fewer bytes than this that end no event, this many in a row, make the next wait a rest.
constexpr std::size_t kTrickleBytes = 4096;
constexpr int kTrickleReads = 16;
constexpr Millis kTrickleRest{20};

void answer_if_server_request(const json& message, const AnswerPoster& answer) {
  if (!answer) return;
  if (auto reply = answer_server_request(message)) answer(*reply);
}

// The caller holds `inbox.lock`. Ids are compared as JSON text, so the number 1 and the string "1"
// stay apart. When an id was parked twice, the older text is taken first.
std::optional<std::string> take_parked(SseInbox& inbox, const json& id) {
  const std::string key = to_json_text(id);
  for (auto it = inbox.parked.begin(); it != inbox.parked.end(); ++it) {
    if (it->id_key == key) {
      std::string text = std::move(it->text);
      // Counts the text moved out above: the entry's own string no longer has a dependable size
      // after the move.
      inbox.parked_bytes -= text.size();
      inbox.parked.erase(it);
      return text;
    }
  }
  return std::nullopt;
}

// Needs at least one parked reply and `inbox.lock` held. The size is subtracted before the pop,
// while the entry still exists.
void drop_oldest_parked(SseInbox& inbox) {
  inbox.parked_bytes -= inbox.parked.front().text.size();
  inbox.parked.pop_front();
}

// Makes room by dropping the oldest replies. With a byte limit of 100 and texts of 60 and 30
// parked, a new one of 50 drops the 60 (90 + 50 is too much) and then fits at 80. A text above the
// limit by itself empties the list, which ends the loop, and is then kept alone.
void park(SseInbox& inbox, std::string id_key, std::string text) {
  const std::size_t bytes = text.size();
  if (inbox.parked.size() >= SseInbox::kMaxParkedReplies) drop_oldest_parked(inbox);
  while (!inbox.parked.empty() && inbox.parked_bytes + bytes > inbox.parked_byte_limit) drop_oldest_parked(inbox);
  inbox.parked.push_back({std::move(id_key), std::move(text)});
  inbox.parked_bytes += bytes;
}

}  // namespace

// The charge object is local, so it lasts only for this call, and the second attempt below reads
// with the same one through `reading`.
Result<json> parse_json_text(std::string_view text, ReplyBudget* values, bool* cut) {
  std::optional<ReplyValues> charged;
  if (values) charged.emplace(*values);
  JsonReadOptions reading = kReplyReading;
  reading.budget = charged ? &*charged : nullptr;
  auto parsed = read_json_strict(text, reading);
  if (parsed) return std::move(parsed->value);
  // The fault is recognised by the wording of the reader's error, here and again in
  // error_reply_with_data_cut, so a change of that wording has to reach both. If the second
  // attempt gives nothing, the first error is returned.
  if (starts_with(parsed.error(), "JSON nested too deeply")) {
    if (auto with_data_cut = error_reply_with_data_cut(text, reading)) {
      if (cut) *cut = true;
      return std::move(*with_data_cut);
    }
  }
  return parsed.failure();
}

// Only the presence of the member counts, so `"error":null` makes a reply too. A batch is an array
// and gives false; its items are looked at one by one.
bool carries_reply(const json& message) {
  return message.is_object() && (message.contains("result") || message.contains("error"));
}

std::optional<PlainReply> plain_result_reply(std::string_view text) {
  auto plain = plain_jsonrpc_reply(text);
  if (!plain || !plain->with_result) return std::nullopt;  // a null result is written as null
  return plain;
}

AnswerPoster answer_poster(std::string endpoint, HeaderMap headers, std::optional<std::string> session_id,
                           CancelSignal cancel) {
  // Everything is captured by value, so the poster can outlive the call that made it. The settings
  // are read at each post, so each one gets the time limit in force then.
  return [endpoint = std::move(endpoint), headers = std::move(headers), session_id = std::move(session_id),
          cancel = std::move(cancel)](const json& answer) {
    HttpClientOptions options;
    options.total_timeout = shell::settings().http_request_timeout;
    auto client = HttpClient::build(options);
    if (!client) return;
    (void)send_for_status(*client, post_request(endpoint, message_headers(true, headers, session_id), to_json_text(answer)),
                          cancel);
  };
}

namespace {

// The JSON text of a reply's id, as a call's id is written; "-0" for an id written so, which no
// call has.
std::optional<std::string> reply_id_key(const json& message, std::string_view text) {
  if (!message.is_object()) return std::nullopt;
  auto it = message.find("id");
  if (it == message.end() || it->is_null()) return std::nullopt;
  // As a value -0 equals 0, so only the text can tell them apart. Without this, a reply with
  // `"id":-0` would be taken for the answer to call 0.
  if (it->is_number_integer() && *it == 0 && writes_negative_zero_id(text)) return "-0";
  return to_json_text(*it);
}

}  // namespace

std::string message_text_for_page(std::string_view text) {
  if (auto mended = with_lone_surrogates_replaced(text)) return std::move(*mended);
  return std::string(trim(text));
}

Result<std::optional<std::string>> own_reply_among(const ReadMessage& read, const std::optional<std::string>& own_key,
                                                   const AnswerPoster& answer, const PassOn& pass_on) {
  const json& message = read.value;
  if (message.is_array()) {  // a batch: each reply to its own call
    std::optional<std::string> own;
    for (const json& item : message) {
      // Once the own reply is found, the remaining items are matched against an empty key, which
      // no id's JSON text equals, so they are passed on. For call 7, a batch with replies 7 and 8
      // yields the first and passes on "8". The items have no text at hand and are therefore
      // marked as rewritten.
      auto found = own_reply_among({item, {}, true}, own ? std::optional<std::string>("") : own_key, answer, pass_on);
      if (!found) return found.failure();
      if (!own && *found) own = std::move(*found);
    }
    return own;
  }
  if (!carries_reply(message)) {
    answer_if_server_request(message, answer);
    return std::optional<std::string>();
  }
  // A reply whose data was cut needs no such check, because error_reply_with_data_cut refuses an
  // object with a repeated member.
  if (!read.rewritten) {
    const std::vector<std::string> named = repeated_id_keys(read.text);
    if (!named.empty()) {  // one reply that names several calls: it answers none of them
      // With ids 7 and 8 in one reply, call 7 fails, while call 9 gets an empty result and goes on
      // waiting. A call without a key would have taken any reply, so it fails as well.
      if (!own_key || std::find(named.begin(), named.end(), *own_key) != named.end()) {
        return fail("duplicate field `id`");
      }
      return std::optional<std::string>();
    }
  }
  auto key = reply_id_key(message, read.text);
  std::string text = read.rewritten ? to_json_text(message) : message_text_for_page(read.text);
  // A reply without an id has no key: it satisfies only a caller without `own_key`, and otherwise
  // it is dropped, since there is no call to pass it to.
  if (!own_key || key == own_key) return std::optional<std::string>(std::move(text));
  if (key && pass_on) pass_on(*key, std::move(text));
  return std::optional<std::string>();
}

Result<EventStreamReply> read_event_stream_reply(HttpResponse& response, const EventStreamRead& read) {
  // Fixed once, so the window covers the whole read and does not start again with each piece.
  auto deadline = Clock::now() + read.window;
  const std::optional<std::string> own_key = read.id ? std::optional(to_json_text(*read.id)) : std::nullopt;
  std::optional<Failure> refusal;
  SseParser::HoldCheck may_hold;
  if (read.held) {
    // The parser learns only yes or no from this check, so the failure itself is kept in `refusal`
    // and returned after the feed.
    may_hold = [&](std::size_t bytes) {
      auto kept = read.held->set(bytes);
      if (!kept) refusal = kept.failure();
      return kept.ok();
    };
  }
  SseParser parser(response.body_limit(), may_hold);
  EventStreamReply outcome;
  int trickling = 0;  // small reads in a row that ended no event
  while (true) {
    auto piece = response.next_text(deadline);
    if (!piece || piece->kind != BodyChunk::Kind::data) {
      // A failed read has no piece to ask, so the response tells whether its time limit was the
      // cause. An event still unfinished at this point is not looked at.
      const bool timed_out = piece ? piece->kind == BodyChunk::Kind::timed_out : response.timed_out();
      outcome.end = timed_out ? EventStreamReply::End::timed_out : EventStreamReply::End::ended;
      return outcome;
    }
    std::vector<SseEvent> events = parser.feed(piece->bytes);
    // A peer that trickles its bytes without ending an event is read a few times a second, not
    // at every byte, so that what reading it costs follows its bytes.
    trickling = piece->bytes.size() < kTrickleBytes && events.empty() ? trickling + 1 : 0;
    // The count keeps growing past the limit, so each further small read rests too, until a larger
    // read or a finished event resets it. The rest is cut to the time left so that it does not run
    // past the deadline.
    if (trickling >= kTrickleReads) {
      const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now());
      if (left > Millis(0)) response.rest(std::min(kTrickleRest, left));
    }
    // Finished events have left the parser's buffer but still take memory, so the hold is set
    // again to both together. Testing `read.held` also keeps an empty `may_hold` from being
    // called, which would throw.
    if (read.held && !refusal) {
      std::size_t held = parser.buffered_bytes();
      for (const SseEvent& event : events) held += event.data.capacity();
      (void)may_hold(held);
    }
    if (refusal) return *refusal;
    for (const SseEvent& event : events) {
      if (event.data.empty()) continue;
      outcome.complete_message = true;
      if (auto plain = plain_result_reply(event.data)) {
        if (!own_key || plain->id_key == *own_key) {
          outcome.reply = std::move(plain->text);
          outcome.end = EventStreamReply::End::reply;
          return outcome;
        }
        if (read.pass_on) read.pass_on(plain->id_key, std::move(plain->text));
        continue;
      }
      bool cut = false;
      auto message = parse_json_text(event.data, read.values, &cut);
      if (!message) {
        // A spent values budget is told from bad JSON by its error text. It ends the read, whereas
        // bad JSON only sets `unreadable` and the next event is tried.
        if (message.error() == reply_values_text(read.values ? read.values->limit() : 0)) return message.failure();
        outcome.unreadable = true;
        continue;
      }
      auto own = own_reply_among({std::move(*message), event.data, cut}, own_key, read.answer, read.pass_on);
      if (!own) return fail("Invalid response JSON: " + own.error());
      if (*own) {
        outcome.reply = std::move(**own);
        outcome.end = EventStreamReply::End::reply;
        return outcome;
      }
    }
  }
}

namespace {

// Whether a message that cannot be read may be the reply to `id`: its id is that one, or it shows
// neither an id nor a "method" member.
bool may_be_reply_to(const std::string& text, const json& id) {
  UnreadableReplyTarget target = unreadable_reply_target(text);
  if (target.id_key) return *target.id_key == to_json_text(id);
  return target.may_answer_lone_call;
}

// The turn of one call to take messages off the queue; given up when it ends.
class TakingTurn {
 public:
  explicit TakingTurn(SseInbox& inbox) : inbox_(inbox) {}  // once the call has set `taking`
  ~TakingTurn() {
    {
      // The flag changes under the lock that waiting calls hold while they test it, so none of
      // them can miss the change and sleep on. Being in a destructor, this runs on each way out of
      // the turn.
      std::lock_guard lock(inbox_.lock);
      inbox_.taking = false;
    }
    inbox_.changed.notify_all();
  }
  TakingTurn(const TakingTurn&) = delete;
  TakingTurn& operator=(const TakingTurn&) = delete;

 private:
  SseInbox& inbox_;
};

// Must be called without `inbox.lock`, which it takes itself. All waiting calls are woken because
// each looks for a different id, and a single wake-up could reach the wrong one.
void park_and_tell(SseInbox& inbox, std::string id_key, std::string text) {
  {
    std::lock_guard lock(inbox.lock);
    park(inbox, std::move(id_key), std::move(text));
  }
  inbox.changed.notify_all();
}

// Takes messages off the queue until the reply to `id` (the first message without one) or the
// deadline, which is looked at before each message: a stream of other messages never holds it off.
SseReply take_until_reply(SseInbox& inbox, const std::optional<json>& id, Clock::time_point deadline,
                          const AnswerPoster& answer, ReplyBudget* values) {
  const std::optional<std::string> own_key = id ? std::optional(to_json_text(*id)) : std::nullopt;
  while (true) {
    if (Clock::now() >= deadline) return SseReply{ReplyWait::timed_out, {}, {}};
    std::string text;
    switch (inbox.receiver.pop(deadline, text)) {
      case WaitStatus::value:
        break;
      case WaitStatus::timed_out:
        return SseReply{ReplyWait::timed_out, {}, {}};
      case WaitStatus::closed:
        return SseReply{ReplyWait::closed, {}, {}};
    }
    if (auto plain = plain_result_reply(text)) {
      if (!own_key || plain->id_key == *own_key) return SseReply{ReplyWait::reply, std::move(plain->text), {}};
      park_and_tell(inbox, std::move(plain->id_key), std::move(plain->text));
      continue;
    }
    bool cut = false;
    auto message = parse_json_text(text, values, &cut);
    if (!message) {
      // While call 7 waits, an unreadable message with id 8 is skipped, but one with id 7 ends the
      // wait as invalid. Without an id, any unreadable message does.
      if (id && !may_be_reply_to(text, *id)) continue;  // a notification, a request or another's reply
      return SseReply{ReplyWait::invalid, {}, message.error()};
    }
    // After a cut, the received text still has the deep data, so the value is written out instead.
    // It reads `*message`, so it must not be called once the message has been moved from, as in
    // the batch branch below.
    auto page_text = [&] { return cut ? to_json_text(*message) : message_text_for_page(text); };
    if (!id) return SseReply{ReplyWait::reply, page_text(), {}};
    if (message->is_array() || carries_reply(*message)) {
      auto own = own_reply_among({std::move(*message), text, cut}, own_key, answer,
                                 [&inbox](const std::string& key, std::string reply) {
                                   park_and_tell(inbox, key, std::move(reply));
                                 });
      if (!own) return SseReply{ReplyWait::invalid, {}, own.error()};
      if (*own) return SseReply{ReplyWait::reply, std::move(**own), {}};
    } else if (is_server_request(*message)) {
      answer_if_server_request(*message, answer);
    } else if (auto key = reply_id_key(*message, text)) {
      // An object with the awaited id counts as the reply even without a result or an error.
      // `own_key` is set here, as calls without an id have returned above.
      if (*key == *own_key) return SseReply{ReplyWait::reply, page_text(), {}};
      park_and_tell(inbox, std::move(*key), page_text());
    }
    // Notifications and anything else are not replies: skipped.
  }
}

}  // namespace

SseReply await_sse_reply(SseInbox& inbox, const std::optional<json>& id, Clock::time_point deadline,
                         const AnswerPoster& answer, ReplyBudget* values) {
  {
    std::unique_lock lock(inbox.lock);
    while (true) {
      if (id) {
        // Looked at before the turn and the deadline, and again after each wake-up, so a reply
        // already parked is handed over even when the time is up.
        if (auto parked = take_parked(inbox, *id)) return SseReply{ReplyWait::reply, std::move(*parked), {}};
      }
      if (!inbox.taking) break;
      if (Clock::now() >= deadline) return SseReply{ReplyWait::timed_out, {}, {}};
      inbox.changed.wait_until(lock, deadline);
    }
    // Set under the same hold of the lock that saw it false, so two calls cannot both get the
    // turn. The lock is released before messages are taken, because parking and the end of the
    // turn lock it again.
    inbox.taking = true;
  }
  TakingTurn turn(inbox);
  return take_until_reply(inbox, id, deadline, answer, values);
}

}  // namespace md::mcp
