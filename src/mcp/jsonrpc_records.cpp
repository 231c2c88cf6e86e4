/*
 * Reads and writes JSON-RPC requests and responses. Full reading builds values with the strict
 * reader and then checks fields, types and repeated names, accepting a record as an object or as
 * an array of its fields in order. The other functions work on the raw text: they find out which
 * call an unreadable or ambiguous reply concerns, rescue an error reply whose data is too deep, or
 * rewrite a simple reply without building its values. Both ways name an id by its JSON text, so
 * their keys can be compared with each other.
 */
#include "mcp/jsonrpc_records.h"

#include <algorithm>
#include <limits>

#include "util/json_scan.h"
#include "util/text.h"

namespace md::mcp {
namespace {

Failure wrong_type(const json& value, const std::string& expected) {
  return fail("invalid type: " + json_kind_text(value) + ", expected " + expected);
}

// The first field of `fields` that occurs twice in the object at `pointer`.
const char* first_repeated(const StrictJson& parsed, const std::string& pointer,
                           std::initializer_list<const char*> fields) {
  for (const char* field : fields) {
    // Asks the parse record and not the value, because a JSON object value holds one entry per
    // name and no longer shows the repetition. Fields are tried in the order given, so that order
    // decides which one the error names.
    if (has_repeated_key(parsed, pointer, field)) return field;
  }
  return nullptr;
}

// Makes a null member the same as an absent one: `"result":null` leaves the response without a
// result.
std::optional<json> optional_value(const json& value) {
  if (value.is_null()) return std::nullopt;
  return value;
}

// The pointer leads into `object` and is good only while that object lives unchanged.
const json* member(const json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

Result<std::int32_t> read_code(const json& value) {
  if (!value.is_number_integer()) return wrong_type(value, "an i32 integer for `code`");
  // Unsigned values are compared as unsigned, since 18446744073709551615 read as a signed number
  // would become -1 and pass. The code -32600 takes the signed branch and fits; 2147483648 is one
  // too large and is refused.
  bool fits = value.is_number_unsigned()
                  ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
                  : value.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                        value.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
  if (!fits) return fail("invalid value: integer `" + value.dump() + "`, expected i32 for `code`");
  return static_cast<std::int32_t>(value.get<std::int64_t>());
}

// `pointer` is the place of `value` in the parsed document, needed to find repeated names. The
// array form must have all three elements, with null for no data, while the object form may leave
// `data` out; other members of an object are ignored.
Result<JsonRpcError> read_error(const json& value, const StrictJson& parsed, const std::string& pointer) {
  const json* code = nullptr;
  const json* message = nullptr;
  const json* data = nullptr;
  if (value.is_array()) {
    if (value.size() != 3) {
      return fail("invalid length " + std::to_string(value.size()) + ", expected struct JsonRpcError with 3 elements");
    }
    code = &value[0];
    message = &value[1];
    data = &value[2];
  } else if (value.is_object()) {
    if (const char* twice = first_repeated(parsed, pointer, {"code", "message", "data"})) {
      return fail(std::string("duplicate field `") + twice + "`");
    }
    code = member(value, "code");
    message = member(value, "message");
    data = member(value, "data");
    if (!code) return fail("missing field `code`");
    if (!message) return fail("missing field `message`");
  } else {
    return wrong_type(value, "struct JsonRpcError");
  }
  JsonRpcError error;
  auto read = read_code(*code);
  if (!read) return read.failure();
  error.code = *read;
  if (!message->is_string()) return wrong_type(*message, "a string for `message`");
  error.message = message->get<std::string>();
  if (data) error.data = optional_value(*data);
  return error;
}

}  // namespace

// Members are appended by hand to fix their order. A request without an id is a notification and
// gets no `id` member at all, unlike a response, where a missing id is written as null.
std::string write_jsonrpc_request(const JsonRpcRequest& request) {
  std::string out = "{\"jsonrpc\":";
  append_json_text(out, json(request.jsonrpc));
  if (request.id) {
    out += ",\"id\":";
    append_json_text(out, *request.id);
  }
  out += ",\"method\":";
  append_json_text(out, json(request.method));
  if (request.params) {
    out += ",\"params\":";
    append_json_text(out, *request.params);
  }
  out += '}';
  return out;
}

// The fields are first located in either form and then checked by the same code. Having neither a
// result nor an error, or having both, is accepted here, so a caller that needs exactly one must
// test for it.
Result<JsonRpcResponse> jsonrpc_response_from(const StrictJson& parsed) {
  const json& value = parsed.value;
  const json* jsonrpc = nullptr;
  const json* id = nullptr;
  const json* result = nullptr;
  const json* error = nullptr;
  std::string error_pointer;
  if (value.is_array()) {
    if (value.size() != 4) {
      return fail("invalid length " + std::to_string(value.size()) +
                  ", expected struct JsonRpcResponse with 4 elements");
    }
    jsonrpc = &value[0];
    id = &value[1];
    result = &value[2];
    error = &value[3];
    // In the array form the error is the fourth element, so its repeated names are looked up under
    // "/3" and not "/error".
    error_pointer = "/3";
  } else if (value.is_object()) {
    if (const char* twice = first_repeated(parsed, "", {"jsonrpc", "id", "result", "error"})) {
      return fail(std::string("duplicate field `") + twice + "`");
    }
    jsonrpc = member(value, "jsonrpc");
    id = member(value, "id");
    result = member(value, "result");
    error = member(value, "error");
    error_pointer = "/error";
    if (!jsonrpc) return fail("missing field `jsonrpc`");
  } else {
    return wrong_type(value, "struct JsonRpcResponse");
  }

  JsonRpcResponse response;
  if (!jsonrpc->is_string()) return wrong_type(*jsonrpc, "a string for `jsonrpc`");
  response.jsonrpc = jsonrpc->get<std::string>();
  if (id) response.id = optional_value(*id);
  if (result) response.result = optional_value(*result);
  // A null error means no error; read_error would refuse it as a wrong type.
  if (error && !error->is_null()) {
    auto read = read_error(*error, parsed, error_pointer);
    if (!read) return read.failure();
    response.error = std::move(*read);
  }
  return response;
}

Result<JsonRpcResponse> parse_jsonrpc_response(std::string_view text) {
  auto parsed = read_json_strict(text, kReplyReading);
  if (!parsed) return parsed.failure();
  return jsonrpc_response_from(*parsed);
}

UnreadableReplyTarget unreadable_reply_target(std::string_view line, bool cut) {
  std::optional<std::string_view> id;
  for (const JsonMember& member : tolerant_top_level_members(line)) {
    // The values are views into `line`, so comparing end pointers shows whether one touches the
    // end of a cut text and may be incomplete. With `"id":12` left of 123 the loop stops, no id is
    // taken, and the message counts as one that may answer a lone call.
    if (cut && member.value.data() + member.value.size() == line.data() + line.size()) break;  // "id":12|3
    if (member.key == "method") return {};  // a request or a notification of the server, never a reply
    // The first id counts when there are several. The loop still goes on, because a "method" found
    // later rules the message out as a reply.
    if (member.key == "id" && !id) id = member.value;
  }
  if (!id) return {std::nullopt, true};
  auto value = read_json_strict(*id, kReplyReading);
  if (!value) return {};  // an id no call of ours can have (1e400, say)
  if (value->value.is_null()) return {std::nullopt, true};
  return {to_json_text(value->value), false};
}

// Each `id` member is counted, even one that gives no key, so `{"id":7,"id":null}` yields "7".
// `{"id":7,"id":7}` also yields one "7", and a single id yields nothing.
std::vector<std::string> repeated_id_keys(std::string_view text) {
  std::vector<std::string> keys;
  std::size_t ids = 0;
  for (const JsonMember& member : tolerant_top_level_members(text)) {
    if (member.key != "id") continue;
    ++ids;
    auto value = read_json_strict(member.value, kReplyReading);
    if (!value || value->value.is_null() || member.value == "-0") continue;  // no call of ours
    std::string key = to_json_text(value->value);
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(std::move(key));
  }
  if (ids < 2) keys.clear();
  return keys;
}

bool writes_negative_zero_id(std::string_view text) {
  for (const JsonMember& member : tolerant_top_level_members(text)) {
    if (member.key == "id") return member.value == "-0";
  }
  return false;
}

namespace {

// Whether `members` of the object `text` are all it holds: its closing brace follows the last.
bool members_are_whole(std::string_view text, const std::vector<JsonMember>& members) {
  if (members.empty()) return false;
  const std::string_view& last = members.back().value;
  // The offset is a difference of pointers, so `members` must have been scanned from this very
  // `text`. For `{"a":1} x` the rest is "} x", which is refused; an object without members is
  // refused before this.
  std::string_view rest = trim(text.substr(static_cast<std::size_t>(last.data() + last.size() - text.data())));
  return rest == "}";
}

}  // namespace

// Rebuilds the reply member by member, reading each value by itself so that one that is too deep
// does not spoil the others. It gives up on any fault besides deep error data, and the caller then
// reports its first error.
std::optional<json> error_reply_with_data_cut(std::string_view text, JsonReadOptions reading) {
  json reply = json::object();
  bool deep_data = false;
  const auto members = tolerant_top_level_members(text);
  // The scan may have stopped before the end of a faulty object; without this check a broken reply
  // would pass as a shorter good one.
  if (!members_are_whole(text, members)) return std::nullopt;
  for (const JsonMember& member : members) {
    // Assigning a name twice would silently keep the later value, so a repeated member ends the
    // rescue.
    if (reply.contains(member.key)) return std::nullopt;
    if (member.key != "error") {
      auto value = read_json_strict(member.value, reading);
      if (!value) return std::nullopt;
      reply[std::string(member.key)] = std::move(value->value);
      continue;
    }
    json error = json::object();
    const auto parts = tolerant_top_level_members(member.value);
    if (!members_are_whole(member.value, parts)) return std::nullopt;
    for (const JsonMember& part : parts) {
      if (error.contains(part.key)) return std::nullopt;
      auto value = read_json_strict(part.value, reading);
      if (part.key == "data" && !value && starts_with(value.error(), "JSON nested too deeply")) {
        // The data turns into a string with an excerpt of its text, while the code and message
        // keep their values.
        error["data"] = quoted_excerpt(part.value);
        deep_data = true;
      } else if (!value) {
        return std::nullopt;
      } else {
        error[std::string(part.key)] = std::move(value->value);
      }
    }
    reply["error"] = std::move(error);
  }
  // Nothing was cut, so this was not the fault the function is for.
  if (!deep_data) return std::nullopt;
  return reply;
}

// Writes whichever of result and error are set, without checking that there is exactly one.
std::string write_jsonrpc_response(const JsonRpcResponse& response) {
  std::string out = "{\"jsonrpc\":" + to_json_text(json(response.jsonrpc));
  out += ",\"id\":" + (response.id ? to_json_text(*response.id) : std::string("null"));
  if (response.result) out += ",\"result\":" + to_json_text(*response.result);
  if (response.error) {
    const JsonRpcError& error = *response.error;
    out += ",\"error\":{\"code\":" + std::to_string(error.code);
    out += ",\"message\":" + to_json_text(json(error.message));
    if (error.data) out += ",\"data\":" + to_json_text(*error.data);
    out += '}';
  }
  out += '}';
  return out;
}

namespace {

// An id whose text the reader would write back unchanged: a string without escapes, or an
// integer of at most 18 digits other than -0.
bool plain_id(std::string_view value) {
  if (plain_json_string(value)) return true;
  std::string_view digits = value;
  if (!digits.empty() && digits.front() == '-') digits.remove_prefix(1);
  // Any 18 digits fit a signed 64-bit integer, whose maximum 9223372036854775807 has 19. Longer
  // numbers, and forms such as 1.5 or 1e3 caught by the loop below, are left to the full reader.
  if (digits.empty() || digits.size() > 18 || value == "-0") return false;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

// Copies the raw member texts into a fixed order: `{"id":7,"result":{"a":1},"jsonrpc":"2.0"}`
// becomes `{"jsonrpc":"2.0","id":7,"result":{"a":1}}` with the key "7". As plain_id admits only
// ids that would be written back unchanged, that key equals the one made from a parsed id.
std::optional<PlainReply> plain_jsonrpc_reply(std::string_view line) {
  bool lone_surrogates = false;
  auto members = scan_json_object(line, kMaxReplyDepth, &lone_surrogates);
  if (!members) return std::nullopt;
  std::optional<std::string_view> jsonrpc, id, result;
  for (const JsonMember& member : *members) {
    std::optional<std::string_view>* slot = member.key == "jsonrpc" ? &jsonrpc
                                            : member.key == "id"    ? &id
                                            : member.key == "result" ? &result
                                                                     : nullptr;
    // An `error` member ends up here as well, so error replies go through the full reader.
    if (!slot || *slot) return std::nullopt;  // other members, or one repeated
    *slot = member.value;
  }
  if (!jsonrpc || !plain_json_string(*jsonrpc) || !id || !plain_id(*id)) return std::nullopt;
  // A missing result and a null one both give false, and neither is written out.
  const bool with_result = result && *result != "null";
  PlainReply reply{std::string(*id), {}, with_result};
  // The fixed pieces of the text come to 28 characters, so 32 covers them and the string need not
  // grow while it is put together.
  reply.text.reserve(32 + jsonrpc->size() + id->size() + (with_result ? result->size() : 0));
  reply.text += "{\"jsonrpc\":";
  reply.text += *jsonrpc;
  reply.text += ",\"id\":";
  reply.text += *id;
  if (with_result) {
    reply.text += ",\"result\":";
    reply.text += *result;
  }
  reply.text += '}';
  // Done on the finished text. The version and the id are plain strings or digits, so only the
  // result can hold such an escape, and the key copied earlier stays right.
  if (lone_surrogates) replace_lone_surrogates(reply.text);  // read as U+FFFD
  return reply;
}

}  // namespace md::mcp
