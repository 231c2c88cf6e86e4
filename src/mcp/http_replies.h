#pragma once
// Finding the server's reply among what arrives: in an event-stream answer to a POST, or on the
// message queue of an event-stream connection.
#include <functional>
#include <optional>
#include <string>

#include "mcp/http_client.h"
#include "mcp/http_connection.h"
#include "mcp/reply_budget.h"
#include "util/json.h"
#include "util/result.h"

namespace md::mcp {

// JSON as the HTTP side reads it: one value, nothing after it, nesting below 128 levels, a lone
// escaped surrogate as U+FFFD.
Result<json> parse_json_text(const std::string& text);

// An object with a "result" or an "error" member.
bool carries_reply(const json& message);

// Posts the studio's answer to a request that the server sent.
using AnswerPoster = std::function<void(const json& answer)>;
// Posts to `endpoint` with the headers of a send; the outcome is not looked at. A cancelled
// signal ends the post.
AnswerPoster answer_poster(std::string endpoint, HeaderMap headers, std::optional<std::string> session_id,
                           CancelSignal cancel = CancelSignal());

// Reads an event-stream body until its first event whose data is a reply, for at most `window`.
// Requests from the server are answered on the way; other events are passed over. nullopt when
// the window runs out, the body ends or a read fails first; a failure when the events being read
// would hold more of `budget` than it has left.
Result<std::optional<json>> read_event_stream_reply(HttpResponse& response, Millis window, const AnswerPoster& answer,
                                                    ReplyBudget::Hold* budget = nullptr);

enum class ReplyWait { reply, timed_out, closed, invalid };
struct SseReply {
  ReplyWait status = ReplyWait::closed;
  json message;
  std::string error;  // the parser's text for ReplyWait::invalid
};

// Waits until `deadline` for the reply whose id equals `id`, however many other messages arrive
// meanwhile. Requests from the server are answered, notifications skipped, and replies to other
// ids kept for their own call. Without an id the oldest message is the reply. Calls on one inbox
// take messages off its queue one at a time; the others wait for a reply kept for them.
SseReply await_sse_reply(SseInbox& inbox, const std::optional<json>& id, Clock::time_point deadline,
                         const AnswerPoster& answer);
inline SseReply await_sse_reply(SseInbox& inbox, const std::optional<json>& id, Millis limit,
                                const AnswerPoster& answer) {
  return await_sse_reply(inbox, id, Clock::now() + limit, answer);
}

}  // namespace md::mcp
