#pragma once
// The JSON-RPC 2.0 records of the stdio transport and their exact reading and writing rules.
// Untyped values (ids, params, results, data) are held as `json`: keys in byte order, written
// compactly.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.h"
#include "util/result.h"

namespace md::mcp {

struct JsonRpcRequest {
  std::string jsonrpc = "2.0";
  std::optional<json> id;  // absent for a notification
  std::string method;
  std::optional<json> params;
};

struct JsonRpcError {
  std::int32_t code = 0;
  std::string message;
  std::optional<json> data;
};

struct JsonRpcResponse {
  std::string jsonrpc;
  std::optional<json> id;
  std::optional<json> result;
  std::optional<JsonRpcError> error;
};

// One compact line, keys in the order jsonrpc, id, method, params. An absent id or params is
// left out: a notification carries no id, and servers refuse "params": null.
std::string write_jsonrpc_request(const JsonRpcRequest& request);

// Reads one reply text: exactly one JSON value (white space around it only), nested less than
// 128 levels, as an object or in positional form; repeated field keys are a fault.
Result<JsonRpcResponse> parse_jsonrpc_response(std::string_view text);
// The same rules over a value already read with read_json_strict (depth limit included).
Result<JsonRpcResponse> jsonrpc_response_from(const StrictJson& parsed);

// Nesting limit of replies: this many levels or more is a fault.
inline constexpr std::size_t kMaxReplyDepth = kMaxJsonDepth;
// What a reply's values may take before a value budget is asked, per byte of its text: ordinary
// replies (a list of tools takes 6 to 8 times its text) are never refused for their size, a text
// of tiny values (a list of zeros takes 8 times its text, up to 16 with the room left by its
// last growth and 24 while it grows) is; replies read side by side over one connection then
// share the budget for most of their reading.
inline constexpr std::size_t kReplyFreeValueBytesPerTextByte = 12;
// How reply texts are read: nested less than kMaxReplyDepth, a lone escaped surrogate as U+FFFD.
inline constexpr JsonReadOptions kReplyReading{kMaxReplyDepth, true, nullptr, kReplyFreeValueBytesPerTextByte};

// Which waiting call a line that cannot be read (or the kept head of an overlong one) may be
// the reply to, from a tolerant pass over its top level.
struct UnreadableReplyTarget {
  // The JSON text of its "id" (as to_json_text writes it), when that is readable and not null.
  std::optional<std::string> id_key;
  // Whether it may be the reply to a call that waits alone: it shows no "method" member (a
  // request or a notification of the server) and no id, or a null one.
  bool may_answer_lone_call = false;
};
// `cut`: the line is the head of a longer one, so a value that runs to its end is not read.
UnreadableReplyTarget unreadable_reply_target(std::string_view line, bool cut = false);

// The JSON texts of the ids (as to_json_text writes them) that the top level of `text` names when
// it holds "id" more than once; empty when it holds one or none. Such a message is one reply,
// which no rule can give to one of its ids rather than another: it fails each call they name.
std::vector<std::string> repeated_id_keys(std::string_view text);

// Whether the reply `text`, whose id reads as the integer 0, wrote it as -0: an id no call of
// ours has (a call's id 0 is written 0).
bool writes_negative_zero_id(std::string_view text);

// A reply whose only fault is an error `data` nested too deeply: the reply with its jsonrpc, id,
// error code and message as they came and the head of the data's text as its data (a string).
// nullopt for any other text. Its members are read with `reading`.
std::optional<json> error_reply_with_data_cut(std::string_view text, JsonReadOptions reading = kReplyReading);

// The reply as the interface gets it: keys jsonrpc, id (null when none), then result and error
// only when present; data only when present.
std::string write_jsonrpc_response(const JsonRpcResponse& response);

struct PlainReply {
  std::string id_key;  // the id's JSON text, as to_json_text writes it
  std::string text;    // the reply as the interface gets it, its values as they came
  bool with_result = false;  // it has a result other than null
};

// A reply line of exactly the members jsonrpc (a string), id (a string or an integer that reads
// back alike) and maybe result, none repeated, written for the interface without reading its
// values: the same JSON as write_jsonrpc_response gives. nullopt for any other line, which takes
// parse_jsonrpc_response.
std::optional<PlainReply> plain_jsonrpc_reply(std::string_view line);

}  // namespace md::mcp
