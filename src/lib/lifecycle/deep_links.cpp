/*
 * Takes deep links from the shell's event, picks a route by the start of the URL, and passes the
 * query's values to the page as a callback payload. The event text is read as a JSON array of URLs
 * or else as one URL, and each URL goes through routing, query parsing, payload building and
 * delivery in turn. Delivery uses a script in the main window, an event to that window and an
 * application-wide event, so the same callback can arrive more than once. Queries and fragments
 * carry codes and tokens, so URLs are cut before they are logged and values are shown as present
 * or absent.
 */
#include "lib/lifecycle/deep_links.h"

#include <algorithm>
#include <cstdio>

#include "lib/lifecycle/deep_link_url.h"
#include "lib/lifecycle/lifecycle.h"
#include "util/log_lines.h"
#include "util/text.h"

namespace md {
namespace {

ordered_json value_or_null(const std::map<std::string, std::string>& query, const char* name) {
  // A missing name gives null, while a name given without a value gives an empty string, so the
  // page can tell the two apart.
  auto it = query.find(name);
  return it == query.end() ? ordered_json(nullptr) : ordered_json(it->second);
}

const char* present(const std::map<std::string, std::string>& query, const char* name) {
  return query.count(name) ? "true" : "false";
}

// A JS string literal holding `text`: JSON with every character outside printable ASCII escaped,
// and the characters that could matter in markup escaped too.
std::string script_literal(const std::string& text) {
  // The third argument escapes characters outside ASCII, and the replace handler substitutes
  // invalid UTF-8 where the default would throw. The dump includes the surrounding quotation
  // marks, so callers add none.
  std::string literal = json(text).dump(-1, ' ', true, json::error_handler_t::replace);
  std::string out;
  for (char c : literal) {
    switch (c) {
      // The escape is read back by JavaScript as the same character, so the value is unchanged
      // while the script text holds no literal angle bracket or ampersand.
      case '<': out += "\\u003c"; break;
      case '>': out += "\\u003e"; break;
      case '&': out += "\\u0026"; break;
      default: out += c;
    }
  }
  return out;
}

// What differs between the two callback routes, so that one delivery routine serves both. The
// event name and storage key are what the page relies on; the remaining texts go to the logs. The
// entries are filled by position, so a new field must be placed in both constants in the same
// order.
struct RouteTexts {
  const char* event;
  const char* storage_key;
  const char* console_tag;
  const char* pictograph;
  const char* focused;
  const char* script_ok;
  const char* window_ok;
  const char* window_failed;
  const char* global_ok;
  const char* global_failed;
};

const RouteTexts kCloudSignIn{"tinselgate-auth-callback", "pending_tinselgate_auth_callback", "[Tinselgate Auth]",
                              "🔐", "🔐 Main window focused", "🔐 JavaScript executed to store Tinselgate auth callback",
                              "🔐 Event emitted to window successfully!", "🔐 Failed to emit to window: ",
                              "🔐 Event emitted globally successfully!", "🔐 Failed to emit globally: "};
const RouteTexts kOAuth{"oauth-callback", "pending_oauth_callback", "[OAuth]", "🔗", "🔗 Main window focused",
                        "🔗 JavaScript executed to store callback", "🔗 Event emitted to window successfully!",
                        "🔗 Failed to emit to window: ", "🔗 Event emitted globally successfully!",
                        "🔗 Failed to emit globally: "};

// Delivers a callback payload: script and window emit when the main window exists, then the
// application-wide emit.
void deliver(const shell::AppHandle& app, const ordered_json& payload, const RouteTexts& texts) {
  std::string payload_text = to_json_text(payload);
  // Without a main window the script is not run and no pending record is stored; the
  // application-wide event is then the sole delivery.
  if (auto window = get_main_window(app)) {
    (void)window->focus();
    log_out(texts.focused);
    // Each attempt is logged and the next one goes ahead whatever the outcome, so a failed script
    // does not hold back the events.
    auto ran = window->eval_script(pending_callback_script(payload, texts.event, texts.storage_key, texts.console_tag));
    log_out(ran ? std::string(texts.script_ok) : std::string(texts.pictograph) + " Failed to execute JavaScript: " + ran.error());
    auto emitted = window->emit(texts.event, payload_text);
    log_out(emitted ? std::string(texts.window_ok) : texts.window_failed + emitted.error());
  }
  auto global = app->emit(texts.event, payload_text);
  log_out(global ? std::string(texts.global_ok) : texts.global_failed + global.error());
}

}  // namespace

std::string deep_link_log_form(const std::string& text) {
  std::string out;
  bool skipping = false;
  bool escaped = false;  // a quotation mark after a backslash is part of the value
  for (char c : text) {
    if (skipping) {
      if (c == '"' && !escaped) skipping = false;
      // A backslash that is itself escaped does not escape what follows, so a quotation mark after
      // two backslashes ends the skipped run and one after a single backslash does not.
      escaped = !escaped && c == '\\';
      if (skipping) continue;
    } else if (c == '?' || c == '#') {
      skipping = true;
      continue;
    }
    out += c;
  }
  return out;
}

std::string deep_link_argument_log_form(const std::string& text) {
  // When neither character occurs the search gives npos, and substr then returns the whole text.
  return text.substr(0, text.find_first_of("?#"));
}

DeepLinkRoute deep_link_route(const std::string& url) {
  if (starts_with(url, "marrowdesk://auth") && !starts_with(url, "marrowdesk://auth/")) {
    return DeepLinkRoute::cloud_sign_in;
  }
  if (starts_with(url, "marrowdesk://oauth/callback")) return DeepLinkRoute::oauth_callback;
  return DeepLinkRoute::unknown;
}

// Names outside these four are dropped, and the four keys exist even when the query lacks them.
// The keys are added in byte order because an ordered object keeps insertion order.
ordered_json cloud_sign_in_payload(const std::map<std::string, std::string>& query) {
  ordered_json p;
  p["apiUrl"] = value_or_null(query, "apiUrl");
  p["error"] = value_or_null(query, "error");
  p["error_description"] = value_or_null(query, "error_description");
  p["token"] = value_or_null(query, "token");
  return p;
}

ordered_json oauth_callback_payload(const std::map<std::string, std::string>& query) {
  ordered_json p;
  p["code"] = value_or_null(query, "code");
  p["error"] = value_or_null(query, "error");
  p["error_description"] = value_or_null(query, "error_description");
  p["state"] = value_or_null(query, "state");
  return p;
}

std::string pending_callback_script(const ordered_json& payload, const std::string& event_name,
                                    const std::string& storage_key, const std::string& console_tag) {
  // The payload is encoded twice, first as JSON and then as a string literal, and JSON.parse
  // undoes the second step in the page. The record is stored before the DOM event is raised, so a
  // listener already finds it, and a page that starts listening later can still read it. The
  // timestamp is set in the page, so the shell's own events do not carry it. The catch keeps a
  // storage or parsing error inside the script.
  return "(function () { try {"
         " var payload = JSON.parse(" + script_literal(to_json_text(payload)) + ");"
         " payload.timestamp = Date.now();"
         " localStorage.setItem(" + script_literal(storage_key) + ", JSON.stringify(payload));"
         " window.dispatchEvent(new CustomEvent(" + script_literal(event_name) + ", { detail: payload }));"
         " console.log(" + script_literal(console_tag + " Callback received and stored") + ");"
         " } catch (error) {"
         " console.error(" + script_literal(console_tag + " Error processing callback:") +
         ", error && error.message);"
         " } })();";
}

void handle_deep_link(const shell::AppHandle& app, const std::string& url) {
  log_out("🔗 Routing URL: " + deep_link_argument_log_form(url));
  // Routing looks at the raw text before any URL parsing, so a link with leading blanks is unknown
  // even though the query parser would trim them.
  switch (deep_link_route(url)) {
    case DeepLinkRoute::unknown:
      log_out("🔗 Unknown deep link URL: " + deep_link_argument_log_form(url));
      return;
    case DeepLinkRoute::cloud_sign_in: {
      log_out("🔐 Tinselgate auth callback URL detected!");
      auto query = url_query(url);
      // A link that cannot be parsed is logged and dropped; the page receives no event for it.
      if (!query) {
        log_out("🔐 Failed to parse Tinselgate auth URL: " + query.error());
        return;
      }
      auto values = query_values(*query);
      log_out(std::string("🔐 Parsed token present: ") + present(values, "token"));
      // Query values are never logged, so the address is shown only as present or absent.
      log_out(std::string("🔐 Parsed apiUrl present: ") + present(values, "apiUrl"));
      // An error answer takes the same path as a successful one, with the token null and the error
      // filled in, so the page has to look at both.
      ordered_json payload = cloud_sign_in_payload(values);
      log_out("🔐 Emitting tinselgate-auth-callback event");
      deliver(app, payload, kCloudSignIn);
      return;
    }
    case DeepLinkRoute::oauth_callback: {
      log_out("🔗 Processing URL: " + deep_link_argument_log_form(url));
      log_out("🔗 OAuth callback URL detected!");
      auto query = url_query(url);
      if (!query) {
        log_out("🔗 Failed to parse URL: " + query.error());
        return;
      }
      auto values = query_values(*query);
      log_out(std::string("🔗 Parsed code: ") + present(values, "code"));
      log_out(std::string("🔗 Parsed state: ") + present(values, "state"));
      ordered_json payload = oauth_callback_payload(values);
      ordered_json shown;
      // The log gets a copy with the same keys and true or false in place of the values. The real
      // payload, with the code and state, goes to delivery alone.
      for (const char* key : {"code", "error", "error_description", "state"}) shown[key] = values.count(key) > 0;
      log_out("🔗 Emitting oauth-callback event with payload: " + to_json_text(shown));
      deliver(app, payload, kOAuth);
      return;
    }
  }
}

void on_deep_link_event(const shell::AppHandle& app, const std::string& payload) {
  log_out("🔗 Deep link event received via listener!");
  log_out("🔗 Raw payload: " + deep_link_log_form(payload));
  auto parsed = read_json_strict(payload);
  // An array holding anything but strings is not handled in part; the whole payload falls through
  // to the single URL reading. An empty array passes the test, since all_of is true for no
  // elements, and then nothing is routed.
  if (parsed && parsed->value.is_array() &&
      std::all_of(parsed->value.begin(), parsed->value.end(), [](const json& v) { return v.is_string(); })) {
    std::vector<std::string> urls, shown;
    for (const json& v : parsed->value) {
      urls.push_back(v.get<std::string>());
      shown.push_back(deep_link_argument_log_form(urls.back()));
    }
    // The list is logged in its cut form, while the loop below routes the full URLs in the order
    // they came.
    log_out("🔗 Parsed as JSON array: " + debug_list(shown));
    for (const auto& u : urls) handle_deep_link(app, u);
    return;
  }
  // Handles a bare URL as well as one wrapped in quotation marks, which is valid JSON but not an
  // array. Quotation marks are removed from the ends only, and an empty payload stays empty and is
  // routed as unknown.
  std::string url = payload;
  while (!url.empty() && url.front() == '"') url.erase(url.begin());
  while (!url.empty() && url.back() == '"') url.pop_back();
  log_out("🔗 Trying as single URL: " + deep_link_argument_log_form(url));
  handle_deep_link(app, url);
}

}  // namespace md
