#include "util/json.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <utility>

#include "util/json_scan.h"
#include "util/text.h"

namespace md {
namespace {

std::string escape_pointer_token(const std::string& token) {
  std::string out;
  for (char c : token) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}

// The reader's text quotes the token it read, which may be the whole input: only its end is kept,
// and of a string (a credential's value, it may be, whatever its member) only its first mark.
std::string with_short_token(std::string_view error) {
  constexpr std::string_view kStart = "; last read: '";
  const std::size_t start = error.find(kStart);
  if (start == std::string_view::npos) return std::string(error);
  const std::size_t token = start + kStart.size();
  std::size_t end = error.rfind("'; expected ");
  if (end == std::string_view::npos || end < token) end = error.size() - (ends_with(error, "'") ? 1 : 0);
  const std::string_view read = error.substr(token, end - token);
  const std::string shown = starts_with(read, "\"") ? "\"\u2026" : quoted_tail(read);
  return std::string(error.substr(0, token)) + shown + std::string(error.substr(end));
}

// Builds the value while noting repeated keys and the nesting depth.
class StrictBuilder : public nlohmann::json_sax<json> {
 public:
  explicit StrictBuilder(JsonReadOptions options) : options_(options) {}

  bool null() override {
    read(5);
    return put(json(nullptr));
  }
  bool boolean(bool v) override {
    read(v ? 5 : 6);
    return put(json(v));
  }
  bool number_integer(number_integer_t v) override {
    read((v < 0) + digits_of(v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v)) + 1);
    return put(json(v));
  }
  bool number_unsigned(number_unsigned_t v) override {
    read(digits_of(v) + 1);
    return put(json(v));
  }
  bool number_float(number_float_t v, const string_t& token) override {
    read(token.size() + 1);
    return put(json(v));
  }
  bool string(string_t& v) override {
    read(v.size() + 3);
    const std::size_t bytes = kBlock + sizeof(string_t) + text_bytes(v);
    return put(json(std::move(v))) && take(bytes);
  }
  bool binary(binary_t& v) override { return put(json::binary(std::move(v))); }

  bool start_object(std::size_t) override { return open(json::object()); }
  bool key(string_t& k) override {
    read(k.size() + 3);
    if (!take(kMemberNode + text_bytes(k))) return false;
    Frame& frame = stack_.back();
    if (frame.value->contains(k)) result_.repeated_keys.push_back(pointer_of_open() + "/" + escape_pointer_token(k));
    frame.pending_key = std::move(k);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(json::array()); }
  bool end_array() override { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    error_ = with_short_token(ex.what());
    return false;
  }

  // The value built so far goes container by container, innermost first: the library would move
  // every element of a large array into a list of its own to free them.
  ~StrictBuilder() override {
    for (auto open = stack_.rbegin(); open != stack_.rend(); ++open) {
      if (open->value->is_array()) {
        json::array_t().swap(open->value->get_ref<json::array_t&>());
      } else if (open->value->is_object()) {
        json::object_t().swap(open->value->get_ref<json::object_t&>());
      }
    }
  }

  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  StrictJson result() { return std::move(result_); }
  // The whole value is charged to the budget.
  bool charge_whole() { return !options_.budget || charge(); }

 private:
  // An open container; its JSON pointer is built from the tokens only when a key repeats, so
  // that memory stays linear in the depth.
  struct Frame {
    json* value;
    std::string token;  // its place in the parent container (escaped), empty for the root
    std::string pending_key;
  };

  std::string pointer_of_open() const {
    std::string pointer;
    for (std::size_t i = 1; i < stack_.size(); ++i) pointer += "/" + stack_[i].token;
    return pointer;
  }

  // Places a value in the open container (or as the root) and returns where it now lives.
  json* place(json value, std::string* token_out) {
    if (stack_.empty()) {
      result_.value = std::move(value);
      return &result_.value;
    }
    Frame& frame = stack_.back();
    if (frame.value->is_object()) {
      if (token_out) *token_out = escape_pointer_token(frame.pending_key);
      json& slot = (*frame.value)[frame.pending_key];
      slot = std::move(value);
      return &slot;
    }
    if (token_out) *token_out = std::to_string(frame.value->size());
    auto& items = frame.value->get_ref<json::array_t&>();
    const std::size_t room = items.capacity();
    if (items.size() == room && !may_grow(items)) return nullptr;
    items.push_back(std::move(value));
    grown_ += (items.capacity() - room) * sizeof(json);
    return &items.back();
  }

  // A full array doubles its room and holds the old room too while it moves: a growth of a step
  // or more is charged before it is taken, both rooms together.
  bool may_grow(json::array_t& items) {
    const std::size_t room = std::max<std::size_t>(1, 2 * items.capacity());
    if (!options_.budget || room * sizeof(json) < kChargeStep) return true;
    if (!ask(cost_ + grown_ + room * sizeof(json))) {
      error_ = options_.budget->refusal();
      return false;
    }
    items.reserve(room);
    next_charge_ = 0;  // the next step charges what is held once the old room is gone
    return true;
  }

  bool put(json value) { return place(std::move(value), nullptr) && take(0); }

  // Estimated memory of the value's nodes: a block's bookkeeping, an object member's tree node
  // and key, a string's heap copy; an array's slots as its room grows.
  static constexpr std::size_t kBlock = 16;
  static constexpr std::size_t kMemberNode = 32 + sizeof(string_t) + sizeof(json) + kBlock;
  static std::size_t text_bytes(const string_t& text) { return text.size() < 16 ? 0 : text.size() + 1 + kBlock; }

  bool take(std::size_t bytes) {
    if (!options_.budget) return true;
    cost_ += bytes + std::exchange(grown_, 0);
    if (cost_ < next_charge_) return true;
    return charge();
  }
  bool charge() {
    next_charge_ = cost_ + kChargeStep;
    if (ask(cost_)) return true;
    error_ = options_.budget->refusal();
    return false;
  }
  static constexpr std::size_t kChargeStep = 1024 * 1024;

  // What the text read so far holds at the least: each token, a separator or colon after it.
  void read(std::size_t bytes) { text_read_ += bytes; }
  static std::size_t digits_of(std::uint64_t v) {
    std::size_t digits = 1;
    for (; v >= 10; v /= 10) ++digits;
    return digits;
  }
  // Values within what their text may take free are asked for as nothing, so that a budget
  // shared by several readers holds only what passes that.
  bool ask(std::size_t bytes) {
    const bool free = bytes / std::max<std::size_t>(1, text_read_) < options_.free_bytes_per_text_byte;
    return options_.budget->may_take(free ? 0 : bytes);
  }

  bool open(json container) {
    read(2);  // its brackets
    if (options_.max_depth != 0 && stack_.size() + 1 >= options_.max_depth) {
      error_ = "JSON nested too deeply: " + std::to_string(stack_.size() + 1) + " levels";
      return false;
    }
    std::string token;
    const std::size_t bytes = kBlock + (container.is_object() ? sizeof(json::object_t) : sizeof(json::array_t));
    json* slot = place(std::move(container), &token);
    if (!slot) return false;
    stack_.push_back(Frame{slot, std::move(token), {}});
    return take(bytes);
  }

  bool close() {
    stack_.pop_back();
    return true;
  }

  JsonReadOptions options_;
  std::size_t cost_ = sizeof(json);  // the root
  std::size_t grown_ = 0;
  std::size_t next_charge_ = 0;
  std::size_t text_read_ = 0;
  std::vector<Frame> stack_;
  StrictJson result_;
  std::string error_;
};

}  // namespace

Result<StrictJson> read_json_strict(std::string_view text, JsonReadOptions options) {
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
      static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF) {
    return fail("byte-order mark before the JSON value at line 1, column 1");
  }
  if (options.lone_surrogates_as_replacement) {
    if (auto replaced = with_lone_surrogates_replaced(text)) {
      options.lone_surrogates_as_replacement = false;
      return read_json_strict(*replaced, options);
    }
  }
  StrictBuilder builder(options);
  bool ok = json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json,
                            /*strict=*/true, /*ignore_comments=*/false);
  if (ok && !builder.failed() && !builder.charge_whole()) ok = false;
  if (!ok || builder.failed()) {
    return fail(builder.error().empty() ? std::string("invalid JSON") : builder.error());
  }
  return builder.result();
}

std::string json_value_bytes_text(std::size_t limit) {
  return "The values read would take more than " + std::to_string(limit) + " bytes of memory";
}

std::string JsonValueLimit::refusal() const { return json_value_bytes_text(limit_); }

bool has_repeated_key_in(const StrictJson& parsed, std::string_view pointer) {
  for (const std::string& repeated : parsed.repeated_keys) {
    std::size_t slash = repeated.rfind('/');
    if (std::string_view(repeated).substr(0, slash) == pointer) return true;
  }
  return false;
}

bool has_repeated_key(const StrictJson& parsed, std::string_view pointer, std::string_view key) {
  const std::string wanted = std::string(pointer) + "/" + escape_pointer_token(std::string(key));
  for (const std::string& repeated : parsed.repeated_keys) {
    if (repeated == wanted) return true;
  }
  return false;
}

bool json_nesting_within(const json& value, std::size_t max_depth) {
  std::vector<std::pair<const json*, std::size_t>> open{{&value, 1}};
  while (!open.empty()) {
    auto [node, depth] = open.back();
    open.pop_back();
    if (!node->is_structured()) continue;
    if (depth >= max_depth) return false;
    for (const json& child : *node) open.emplace_back(&child, depth + 1);
  }
  return true;
}

std::string json_kind_text(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "a boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return "an integer";
    case json::value_t::number_float:
      return "a number with a fraction or an exponent";
    case json::value_t::string:
      return "a string";
    case json::value_t::array:
      return "an array";
    case json::value_t::object:
      return "an object";
    default:
      return "a value of another kind";
  }
}

namespace {

// The library's own compact writer, for the values the fast path below leaves to it.
void append_with_library(std::string& out, const json& value) {
  nlohmann::detail::serializer<json> writer(nlohmann::detail::output_adapter<char, std::string>(out), ' ',
                                            json::error_handler_t::replace);
  writer.dump(value, false, false, 0);
}

// A string of valid UTF-8 is written run by run: what needs no escape as it is, each quotation
// mark, backslash and control character escaped as the library escapes it. Invalid UTF-8 goes
// through the library's writer (which replaces it), so the text is the library's in every case.
bool append_plain_string(std::string& out, std::string_view text) {
  if (!is_valid_utf8(text)) return false;
  out += '"';
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t run = json_plain_run(text.substr(at));
    out.append(text.substr(at, run));
    at += run;
    if (at >= text.size()) break;
    const unsigned char c = static_cast<unsigned char>(text[at++]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        constexpr char kHex[] = "0123456789abcdef";
        const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        out.append(escape, sizeof escape);
      }
    }
  }
  out += '"';
  return true;
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  if (!append_plain_string(out, text)) append_with_library(out, json(std::string(text)));
}

std::size_t json_string_size(std::string_view text) {
  if (json_plain_run(text) == text.size() && is_valid_utf8(text)) return text.size() + 2;
  std::string written;
  append_json_string(written, text);
  return written.size();
}

// The same text as the library's compact writer, without its per-byte escaping of plain strings.
void append_json_text(std::string& out, const json& value) {
  switch (value.type()) {
    case json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, member] : value.items()) {
        if (!first) out += ',';
        first = false;
        append_json_string(out, key);
        out += ':';
        append_json_text(out, member);
      }
      out += '}';
      return;
    }
    case json::value_t::array: {
      out += '[';
      bool first = true;
      for (const json& element : value) {
        if (!first) out += ',';
        first = false;
        append_json_text(out, element);
      }
      out += ']';
      return;
    }
    case json::value_t::string:
      if (!append_plain_string(out, value.get_ref<const std::string&>())) append_with_library(out, value);
      return;  // the library's writer takes the value itself: no copy of the string
    case json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      return;
    case json::value_t::null:
      out += "null";
      return;
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: {
      char digits[24];
      auto written = value.is_number_unsigned() ? std::to_chars(digits, digits + sizeof digits, value.get<std::uint64_t>())
                                                : std::to_chars(digits, digits + sizeof digits, value.get<std::int64_t>());
      out.append(digits, written.ptr);
      return;
    }
    default:  // floating point numbers, binary and discarded values
      append_with_library(out, value);
  }
}

std::string to_json_text(const json& value) {
  std::string out;
  append_json_text(out, value);
  return out;
}

std::string to_json_text(const ordered_json& value) {
  return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

std::string to_pretty_json_text(const ordered_json& value) {
  return value.dump(2, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace md
