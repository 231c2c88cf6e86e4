/*
 * Builds one Settings record from the struct's defaults, replacing each field whose environment
 * variable holds an acceptable value; the field's type picks the read() overload that parses it.
 * The first settings() call creates the record under a mutex, and later calls return that same
 * record until reload_settings() puts a new one in its place.
 */
#include "shell/settings.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/environment.h"

namespace md::shell {
namespace {

void read(Millis& value, const char* name) {
  auto text = platform::get_env_nonempty(std::string("MARROWDESK_") + name);
  if (!text) return;
  char* end = nullptr;
  long long ms = std::strtoll(text->c_str(), &end, 10);
  // An end pointer on the closing NUL shows that the whole text was a number: "250" gives 250 ms,
  // while "5s" or "-1" keeps the default. Zero is a valid duration.
  if (end && *end == '\0' && ms >= 0) value = Millis(ms);
}

void read(std::size_t& value, const char* name) {
  auto text = platform::get_env_nonempty(std::string("MARROWDESK_") + name);
  if (!text) return;
  char* end = nullptr;
  unsigned long long n = std::strtoull(text->c_str(), &end, 10);
  // strtoull takes a minus sign and wraps, so "-1" would become the largest possible size; the
  // first character is checked for that reason. Zero keeps the default here, unlike for durations.
  if (end && *end == '\0' && n > 0 && (*text)[0] != '-') value = std::size_t(n);
}

void read(std::string& value, const char* name) {
  // Text is taken as it stands, with no check of its form.
  if (auto text = platform::get_env(std::string("MARROWDESK_") + name)) value = *text;
}

// A new setting needs a line here as well as a field in the struct; without the line it keeps its
// default whatever the environment says.
Settings from_environment() {
  Settings s;
  read(s.single_instance_handover, "SINGLE_INSTANCE_HANDOVER_MS");
  read(s.updater_connect_timeout, "UPDATER_CONNECT_TIMEOUT_MS");
  read(s.updater_stall_timeout, "UPDATER_STALL_TIMEOUT_MS");
  read(s.page_message_max_bytes, "PAGE_MESSAGE_MAX_BYTES");
  read(s.stdio_reply_timeout, "STDIO_REPLY_TIMEOUT_MS");
  read(s.stdio_disconnect_grace, "STDIO_DISCONNECT_GRACE_MS");
  read(s.stdio_max_line_bytes, "STDIO_MAX_LINE_BYTES");
  read(s.reply_value_bytes, "REPLY_VALUE_BYTES");
  read(s.http_proxy_timeout, "HTTP_PROXY_TIMEOUT_MS");
  read(s.http_proxy_sse_window, "HTTP_PROXY_SSE_WINDOW_MS");
  read(s.http_request_timeout, "HTTP_REQUEST_TIMEOUT_MS");
  read(s.http_init_sse_window, "HTTP_INIT_SSE_WINDOW_MS");
  read(s.http_send_sse_window, "HTTP_SEND_SSE_WINDOW_MS");
  read(s.sse_endpoint_timeout, "SSE_ENDPOINT_TIMEOUT_MS");
  read(s.sse_initialize_timeout, "SSE_INITIALIZE_TIMEOUT_MS");
  read(s.sse_reply_timeout, "SSE_REPLY_TIMEOUT_MS");
  read(s.sse_connect_timeout, "SSE_CONNECT_TIMEOUT_MS");
  read(s.http_session_end_timeout, "HTTP_SESSION_END_TIMEOUT_MS");
  read(s.http_max_body_bytes, "HTTP_MAX_BODY_BYTES");
  read(s.http_connection_reply_bytes, "HTTP_CONNECTION_REPLY_BYTES");
  read(s.probe_timeout, "PROBE_TIMEOUT_MS");
  read(s.npm_registry_url, "NPM_REGISTRY_URL");
  read(s.nodejs_dist_base_url, "NODEJS_DIST_BASE_URL");
  read(s.framework_cli_package, "FRAMEWORK_CLI_PACKAGE");
  read(s.file_watch_debounce, "FILE_WATCH_DEBOUNCE_MS");
  read(s.registry_check_timeout, "REGISTRY_CHECK_TIMEOUT_MS");
  read(s.nodejs_download_connect_timeout, "NODEJS_DOWNLOAD_CONNECT_TIMEOUT_MS");
  read(s.nodejs_archive_sha256, "NODEJS_ARCHIVE_SHA256");
  read(s.mcp_registry_url, "MCP_REGISTRY_URL");
  read(s.text_to_speech_base_url, "TEXT_TO_SPEECH_BASE_URL");
  read(s.analytics_key, "ANALYTICS_KEY");
  read(s.analytics_host, "ANALYTICS_HOST");
  read(s.documentation_url, "DOCUMENTATION_URL");
  read(s.support_email, "SUPPORT_EMAIL");
  read(s.footer_text, "FOOTER_TEXT");
  read(s.release_page_url, "RELEASE_PAGE_URL");
  read(s.release_api_url, "RELEASE_API_URL");
  read(s.import_example_base_url, "IMPORT_EXAMPLE_BASE_URL");
  read(s.tutorials_url, "TUTORIALS_URL");
  read(s.blog_url, "BLOG_URL");
  read(s.source_repository_url, "SOURCE_REPOSITORY_URL");
  read(s.community_chat_url, "COMMUNITY_CHAT_URL");
  read(s.twitter_url, "TWITTER_URL");
  read(s.linkedin_url, "LINKEDIN_URL");
  read(s.pricing_url, "PRICING_URL");
  read(s.model_list_url, "MODEL_LIST_URL");
  read(s.text_to_speech_key_page_url, "TEXT_TO_SPEECH_KEY_PAGE_URL");
  return s;
}

std::mutex g_mutex;
// Null until the first use. The record is const, so callers read it without the mutex once they
// have the reference.
std::shared_ptr<const Settings> g_current;

}  // namespace

const Settings& settings() {
  std::lock_guard lock(g_mutex);
  if (!g_current) g_current = std::make_shared<const Settings>(from_environment());
  return *g_current;
}

// Code that kept a reference goes on seeing the old values; only a new settings() call gets the
// new ones.
void reload_settings() {
  std::lock_guard lock(g_mutex);
  // Earlier records stay alive: callers may hold references to them.
  static std::vector<std::shared_ptr<const Settings>> retired;
  if (g_current) retired.push_back(g_current);
  g_current = std::make_shared<const Settings>(from_environment());
}

}  // namespace md::shell
