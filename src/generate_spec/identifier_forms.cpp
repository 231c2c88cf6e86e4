/*
 * Derives folder, class, variable, tool and method names from the tags, operation ids, names and
 * paths of a specification. Most forms decode the text to code points, map or drop each one and
 * encode the rest again; a final step guards against a leading digit where the form needs it.
 * Nothing records the names already given, so different texts can yield the same name: "a b" and
 * "a-b" share the folder "a-b".
 */
#include "generate_spec/identifier_forms.h"

#include <cstdint>
#include <vector>

#include "generate_spec/char_classes.h"
#include "generate_spec/text_replace.h"
#include "util/unicode_case.h"

namespace md::generate_spec {
namespace {

using CodePoints = std::vector<std::uint32_t>;

std::string encode(const CodePoints& cps) {
  std::string out;
  for (std::uint32_t cp : cps) utf8_append(out, cp);
  return out;
}

// Every character that fails `keep` becomes `replacement`.
std::string replace_others(std::string_view text, bool (*keep)(std::uint32_t), char replacement) {
  // Decoding first gives a character of several bytes one replacement instead of one for each
  // byte.
  CodePoints cps = utf8_decode(text);
  for (std::uint32_t& cp : cps) {
    if (!keep(cp)) cp = static_cast<unsigned char>(replacement);
  }
  return encode(cps);
}

bool is_alphanumeric_or_blank(std::uint32_t cp) { return cp == ' ' || is_alphanumeric(cp); }

bool is_ascii_alphanumeric(std::uint32_t cp) {
  return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9');
}

bool is_separator(std::uint32_t cp) { return cp == ' ' || cp == '-' || cp == '.' || cp == '_'; }

// Splits at capitals and separators; "tool" when nothing remains.
std::string snake_form(std::string_view text) {
  std::string out;
  // True while a further "_" would be superfluous: at the start, so that no name begins with one,
  // and right after a separator.
  bool mark = true;
  for (std::uint32_t cp : utf8_decode(text)) {
    // Each capital starts a word, even within a run: "getHTTPUser" becomes "get_h_t_t_p_user",
    // while "Get_User" becomes "get_user".
    if (is_uppercase(cp)) {
      if (!mark) out += '_';
      utf8_append(out, lower_first(cp));
      mark = false;
    } else if (is_separator(cp)) {
      if (!mark) {
        out += '_';
        mark = true;
      }
    } else if (is_alphanumeric(cp)) {
      utf8_append(out, cp);
      mark = false;
    }
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  return out.empty() ? "tool" : out;
}

// GET with "/users/{id}/posts" passes through "_users_id_posts" to "get_users_id_posts"; the path
// "/" leaves nothing after the method, so the name is "get".
std::string tool_name_from_path(const ParsedApi& api) {
  std::string path = replace_all(api.path, "/", "_");
  path = replace_all(path, "{", "");
  path = replace_all(path, "}", "");
  std::size_t first = path.find_first_not_of('_');
  // A path of nothing but "_" has no first other character, and npos must not reach substr.
  path = first == std::string::npos ? "" : path.substr(first, path.find_last_not_of('_') - first + 1);
  path = replace_all(path, "__", "_");
  return snake_form(unicode_lower(api.method) + "_" + path);
}

// Drops every character that is not alphanumeric and upper-cases each one that follows a
// dropped one (and the first, when asked); the others are lower-cased or kept.
std::string join_words(std::string_view text, bool capitalise_first, bool lower_others) {
  std::string out;
  bool capitalise = capitalise_first;
  for (std::uint32_t cp : utf8_decode(text)) {
    if (!is_alphanumeric(cp)) {
      // A dropped character at the very start counts too, so "-users" gives "Users" even when the
      // first letter was not to be raised.
      capitalise = true;
      continue;
    }
    if (capitalise) {
      utf8_append(out, upper_first(cp));
    } else {
      utf8_append(out, lower_others ? lower_first(cp) : cp);
    }
    capitalise = false;
  }
  return out;
}

// A name that would begin with a digit gets "_" in front: every form is a valid identifier and
// environment variable name.
std::string without_leading_digit(std::string name) {
  CodePoints cps = utf8_decode(name);
  if (!cps.empty() && is_numeric(cps.front())) name.insert(0, "_");
  return name;
}

}  // namespace

std::string group_name(const ParsedApi& api) {
  // An empty tag list counts as none, but an empty first tag is returned as it is.
  if (api.tags && !api.tags->empty()) return api.tags->front();
  return "api";
}

std::string module_folder_name(std::string_view group) {
  std::string folder = replace_others(unicode_lower(group), is_alphanumeric, '-');
  // "/pets" becomes "-pets" and then "module-pets"; an empty group becomes "module".
  if (folder.empty() || folder.front() == '-') folder.insert(0, "module");
  return folder;
}

std::string to_pascal_case(std::string_view group) {
  // Letters inside a word keep their case: "pet-store API" gives "PetStoreAPI".
  std::string stem = join_words(group, true, false);
  return stem.empty() ? "Api" : without_leading_digit(std::move(stem));
}

std::string environment_prefix(std::string_view group) {
  // Runs are not merged, unlike in environment_name: "2fa--login" gives "_2FA__LOGIN".
  return without_leading_digit(replace_others(unicode_upper(group), is_ascii_alphanumeric, '_'));
}

std::string environment_name(std::string_view text) {
  std::string out;
  bool gap = false;
  // Bytes suffice here: those of a non-ASCII character all fail the test and fall into one gap.
  for (char c : text) {
    const bool kept = is_ascii_alphanumeric(static_cast<unsigned char>(c));
    if (!kept) {
      // The "_" is written only before the next kept character, and never first, so "--api.key--"
      // gives "API_KEY".
      gap = !out.empty();
      continue;
    }
    if (gap) out += '_';
    gap = false;
    out += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return without_leading_digit(std::move(out));
}

std::string sanitize_identifier(std::string_view name) {
  return without_leading_digit(replace_others(name, is_alphanumeric, '_'));
}

std::string tool_name(const ParsedApi& api) {
  // An operation id that is present but empty ends here as "tool"; the name and path are not
  // tried.
  if (api.operation_id) return snake_form(replace_others(*api.operation_id, is_alphanumeric, '_'));
  if (!api.name.empty()) {
    std::string name = replace_others(api.name, is_alphanumeric_or_blank, '_');
    CodePoints cps = utf8_decode(name);
    // A name that does not begin with a letter, such as "2 users", is passed over for method and
    // path.
    if (is_alphabetic(cps.front())) return snake_form(replace_all(name, " ", "_"));
  }
  return tool_name_from_path(api);
}

std::string method_name(std::string_view tool) {
  // "get_user_by_id" becomes "getUserById".
  std::string method = join_words(tool, false, true);
  return method.empty() ? "handle" : without_leading_digit(std::move(method));
}

}  // namespace md::generate_spec
