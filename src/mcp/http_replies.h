#pragma once
// Finding the server's reply among what arrives: in an event-stream answer to a POST, or on the
// message queue of an event-stream connection.
#include <functional>
#include <optional>
#include <string>

#include "mcp/http_client.h"
#include "mcp/http_connection.h"
#include "mcp/jsonrpc_records.h"
#include "mcp/reply_budget.h"
#include "util/json.h"
#include "util/result.h"

namespace md::mcp {

// JSON as the HTTP side reads it: one value, nothing after it, nesting below 128 levels, a lone
// escaped surrogate as U+FFFD; the values it builds charged to `values` when given. A reply whose
// only fault is an error `data` nested too deeply keeps its code and message, with the head of
// the data's text as its data (and sets `cut`).
Result<json> parse_json_text(std::string_view text, ReplyBudget* values = nullptr, bool* cut = nullptr);

// The text the page gets for a message read whole from `text`: that text, so that its members
// keep the order the server wrote them in (a tool's fields their schema's), a lone escaped
// surrogate as U+FFFD.
std::string message_text_for_page(std::string_view text);

// An object with a "result" or an "error" member.
bool carries_reply(const json& message);

// A reply of exactly jsonrpc, id and a result other than null, written for the page from its text
// without building its values (plain_jsonrpc_reply); nullopt for any other message, which is read
// with parse_json_text and written for the page with to_json_text.
std::optional<PlainReply> plain_result_reply(std::string_view text);

// Posts the studio's answer to a request that the server sent.
using AnswerPoster = std::function<void(const json& answer)>;
// Posts to `endpoint` with the headers of a send; the outcome is not looked at. A cancelled
// signal ends the post.
AnswerPoster answer_poster(std::string endpoint, HeaderMap headers, std::optional<std::string> session_id,
                           CancelSignal cancel = CancelSignal());

// A reply to another id, handed to that id's send.
using PassOn = std::function<void(const std::string& id_key, std::string reply)>;

// A message read with parse_json_text from `text`.
struct ReadMessage {
  json value;
  std::string_view text;
  bool rewritten = false;  // the value is not the text's (a data cut), or the text is not at hand
};
// The reply to the call of `own_key` (without one, the first reply) in a message or a batch, as
// the page gets it; replies to other ids are passed on and requests of the server answered. A
// reply that names its id more than once answers none of the calls it names, and fails this one
// when it is among them.
Result<std::optional<std::string>> own_reply_among(const ReadMessage& read, const std::optional<std::string>& own_key,
                                                   const AnswerPoster& answer, const PassOn& pass_on);

// How an event-stream answer to a POST is read.
struct EventStreamRead {
  Millis window{0};
  AnswerPoster answer;                // for the requests the server sends on the way
  ReplyBudget::Hold* held = nullptr;  // what the events being read hold of the texts' budget
  ReplyBudget* values = nullptr;      // what their parsed values take
  // Only the reply to this id ends the read; without one, the first reply does.
  std::optional<json> id;
  PassOn pass_on;  // a reply to another id
};

struct EventStreamReply {
  std::optional<std::string> reply;  // its JSON text, as the page gets it
  // A read that fails counts as ended, unless it failed at the request's time limit.
  enum class End { reply, timed_out, ended } end = End::ended;
  bool complete_message = false;  // an event with data came
  bool unreadable = false;        // the data of an event was no JSON
};

// Reads an event-stream body until the reply it waits for, for at most `window`. Requests from
// the server are answered on the way; other events are passed over. A failure when the events
// being read would hold more of a budget than it has left.
Result<EventStreamReply> read_event_stream_reply(HttpResponse& response, const EventStreamRead& read);

enum class ReplyWait { reply, timed_out, closed, invalid };
struct SseReply {
  ReplyWait status = ReplyWait::closed;
  std::string text;   // the reply's JSON text, as the page gets it
  std::string error;  // the parser's text for ReplyWait::invalid
};

// Waits until `deadline` for the reply whose id equals `id`, however many other messages arrive
// meanwhile. Requests from the server are answered, notifications skipped, and replies to other
// ids kept for their own call. Without an id the oldest message is the reply. Calls on one inbox
// take messages off its queue one at a time; the others wait for a reply kept for them.
SseReply await_sse_reply(SseInbox& inbox, const std::optional<json>& id, Clock::time_point deadline,
                         const AnswerPoster& answer, ReplyBudget* values = nullptr);
inline SseReply await_sse_reply(SseInbox& inbox, const std::optional<json>& id, Millis limit,
                                const AnswerPoster& answer) {
  return await_sse_reply(inbox, id, Clock::now() + limit, answer);
}

}  // namespace md::mcp
