/*
 * Gives a plain log line its level in two stages: a prefix at its start decides first, and only
 * when there is none do telling words anywhere in the line count. Words of the error group outrank
 * those of the warn group, and a line with neither is "info" unless it looks like part of a stack
 * trace. Removing a prefix is separate work over a table of exact spellings, so a new prefix must
 * be added both there and in the classifier.
 */
#include "mcp/log_levels.h"

#include <array>

#include "util/text.h"
#include "util/unicode_case.h"
#include "util/unicode_space.h"

namespace md::mcp {
namespace {

// `lower_part` is lower-case ASCII; the text's ASCII letters are compared without case.
bool ascii_iequal(std::string_view text, std::string_view lower_part) {
  // Reads as many bytes of the text as `lower_part` has, so the text must be at least that long;
  // istarts_with checks this before it calls.
  for (std::size_t i = 0; i < lower_part.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower_part[i]) return false;
  }
  return true;
}

bool istarts_with(std::string_view text, std::string_view lower_prefix) {
  return text.size() >= lower_prefix.size() && ascii_iequal(text, lower_prefix);
}

bool starts_with_any(std::string_view text, std::initializer_list<std::string_view> lower_prefixes) {
  for (std::string_view prefix : lower_prefixes) {
    if (istarts_with(text, prefix)) return true;
  }
  return false;
}

bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// One bit per group, so that a single scan can report several groups at once.
enum Words : unsigned { kErrorWord = 1, kWarnWord = 2, kStackTrace = 4 };

// The word groups `text` contains, in one pass: each position is compared only with the words
// that start with its letter.
unsigned words_in(std::string_view text) {
  unsigned found = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const std::string_view rest = text.substr(i);
    switch (c) {
      case 'e':
        // An error word ends the scan, since classify tests kErrorWord before the other groups and
        // nothing further on could change its answer. A match may begin inside a longer word:
        // "TypeError" counts.
        if (istarts_with(rest, "error") || istarts_with(rest, "exception")) return found | kErrorWord;
        break;
      case 'f':
        if (istarts_with(rest, "failed") || istarts_with(rest, "fatal")) return found | kErrorWord;
        break;
      case 'c':
        if (istarts_with(rest, "cannot")) return found | kErrorWord;
        // The scan goes on after a warn word because an error word may still follow: "deprecated
        // call failed" sets both bits and comes out as "error".
        if (istarts_with(rest, "caution")) found |= kWarnWord;
        break;
      case 'u':
        if (istarts_with(rest, "unable to")) return found | kErrorWord;
        break;
      case 'w':
        if (istarts_with(rest, "warning")) found |= kWarnWord;
        break;
      case 'd':
        if (istarts_with(rest, "deprecated")) found |= kWarnWord;
        break;
      case 's':
        if (istarts_with(rest, "stack trace")) found |= kStackTrace;
        break;
      default:
        break;
    }
  }
  return found;
}

// `text` is ASCII, or already lower-cased.
LogLevel classify(std::string_view text, std::string_view trimmed) {
  if (starts_with_any(text, {"error:", "[error]", "err:"})) return {"error", true};
  if (starts_with_any(text, {"warn:", "warning:", "[warn]", "[warning]"})) return {"warn", true};
  if (starts_with_any(text, {"debug:", "[debug]"})) return {"debug", true};
  if (starts_with_any(text, {"info:", "[info]"})) return {"info", true};
  const unsigned words = words_in(text);
  if (words & kErrorWord) return {"error", false};
  if (words & kWarnWord) return {"warn", false};
  // The "at " of a stack frame is looked for in the trimmed line as it came, not in its
  // lower-cased copy. It comes after the warn words, so a frame that contains "deprecated" is a
  // warning.
  if (starts_with(trimmed, "at ") || (words & kStackTrace)) return {"error", false};
  return {"info", false};
}

}  // namespace

LogLevel classify_log_level(std::string_view trimmed) {
  // ASCII text is compared without case in place; other text is lower-cased by the full mapping.
  if (is_ascii(trimmed)) return classify(trimmed, trimmed);
  // The lower-cased text lasts until the end of this full expression, and the LogLevel returned
  // owns its string, so no view outlives it.
  return classify(unicode_lower(trimmed), trimmed);
}

std::string strip_level_prefix(std::string_view line) {
  static constexpr std::array<std::string_view, 33> kPrefixes = {
      "error:",    "Error:",    "ERROR:",    "[error]",   "[Error]",   "[ERROR]", "err:",    "Err:",    "ERR:",
      "warn:",     "Warn:",     "WARN:",     "warning:",  "Warning:",  "WARNING:", "[warn]", "[Warn]",  "[WARN]",
      "[warning]", "[Warning]", "[WARNING]", "debug:",    "Debug:",    "DEBUG:",  "[debug]", "[Debug]", "[DEBUG]",
      "info:",     "Info:",     "INFO:",     "[info]",    "[Info]",    "[INFO]"};
  for (std::string_view prefix : kPrefixes) {
    // No entry is the beginning of another, so the order of the table does not matter. One prefix
    // at most is removed: "ERROR: [error] x" becomes "[error] x".
    if (starts_with(line, prefix)) return std::string(trim_unicode_space(line.substr(prefix.size())));
  }
  return std::string(line);
}

}  // namespace md::mcp
