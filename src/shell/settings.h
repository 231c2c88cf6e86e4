#pragma once
// The one home of every time limit and remote address. Each has its specified default and can be
// overridden by the environment variable MARROWDESK_<NAME> (durations in milliseconds), so that
// tests point addresses at loopback and shorten waits. No secret lives here.
#include <chrono>
#include <cstddef>
#include <string>

namespace md::shell {

using Millis = std::chrono::milliseconds;

struct Settings {
  // ---- shell ----
  // Time the running instance has to acknowledge a second launch (SINGLE_INSTANCE_HANDOVER_MS).
  Millis single_instance_handover{5000};
  Millis updater_connect_timeout{30000};  // UPDATER_CONNECT_TIMEOUT_MS: manifest and update download
  Millis updater_stall_timeout{60000};    // UPDATER_STALL_TIMEOUT_MS: longest wait for the next bytes
  // The longest command message a page may send; a longer one is refused unread (PAGE_MESSAGE_MAX_BYTES).
  std::size_t page_message_max_bytes{256 * 1024 * 1024};

  // ---- MCP over stdio ----
  Millis stdio_reply_timeout{60000};     // STDIO_REPLY_TIMEOUT_MS
  Millis stdio_disconnect_grace{3000};   // STDIO_DISCONNECT_GRACE_MS
  // A line longer than this is refused: only the call its head names fails (STDIO_MAX_LINE_BYTES).
  std::size_t stdio_max_line_bytes{64 * 1024 * 1024};
  // REPLY_VALUE_BYTES: what the values read from a connection's messages may take in memory at
  // once (one stdio line at a time; an HTTP connection's replies together) when they take more
  // than 12 times their text, as only tiny values do; a message past it fails only its own call.
  std::size_t reply_value_bytes{128 * 1024 * 1024};

  // ---- MCP over HTTP ----
  Millis http_proxy_timeout{30000};          // HTTP_PROXY_TIMEOUT_MS: one proxied request as a whole
  Millis http_proxy_sse_window{15000};       // HTTP_PROXY_SSE_WINDOW_MS: reading a proxied event stream
  Millis http_request_timeout{30000};        // HTTP_REQUEST_TIMEOUT_MS: each POST of a connect or send
  Millis http_init_sse_window{15000};        // HTTP_INIT_SSE_WINDOW_MS: event-stream reply to initialize
  Millis http_send_sse_window{30000};        // HTTP_SEND_SSE_WINDOW_MS: event-stream reply to a send
  Millis sse_endpoint_timeout{10000};        // SSE_ENDPOINT_TIMEOUT_MS: waiting for the endpoint event
  Millis sse_initialize_timeout{10000};      // SSE_INITIALIZE_TIMEOUT_MS: initialize reply on the stream
  Millis sse_reply_timeout{30000};           // SSE_REPLY_TIMEOUT_MS: a send's reply on the stream
  Millis sse_connect_timeout{10000};         // SSE_CONNECT_TIMEOUT_MS: opening the event stream
  Millis http_session_end_timeout{5000};     // HTTP_SESSION_END_TIMEOUT_MS: ending a session on disconnect
  // HTTP_MAX_BODY_BYTES: the longest reply body read whole, the longest single event of an event
  // stream, and the bytes an event-stream connection may hold queued.
  std::size_t http_max_body_bytes{64 * 1024 * 1024};
  // HTTP_CONNECTION_REPLY_BYTES: the bytes that the replies waiting on one HTTP connection may
  // hold together; a reply past it fails.
  std::size_t http_connection_reply_bytes{128 * 1024 * 1024};

  // ---- workspace ----
  Millis probe_timeout{15000};                                   // PROBE_TIMEOUT_MS
  std::string npm_registry_url{"https://registry.npmjs.org/"};   // NPM_REGISTRY_URL
  // The distribution folder; a release is <base>/<version>/.
  std::string nodejs_dist_base_url{"https://nodejs.org/dist"};   // NODEJS_DIST_BASE_URL
  std::string framework_cli_package{"@quellwork/cli@latest"};    // FRAMEWORK_CLI_PACKAGE
  Millis file_watch_debounce{500};                               // FILE_WATCH_DEBOUNCE_MS
  Millis registry_check_timeout{30000};                          // REGISTRY_CHECK_TIMEOUT_MS
  Millis nodejs_download_connect_timeout{30000};                 // NODEJS_DOWNLOAD_CONNECT_TIMEOUT_MS
  // The SHA-256 (hex) the private Node.js archive must have; empty: the one its release publishes.
  std::string nodejs_archive_sha256;                             // NODEJS_ARCHIVE_SHA256

  // ---- code generation ----

  // ---- web interface ----
  // Read by the page once at start (interface_settings.h); empty leaves the feature silent.
  std::string mcp_registry_url;                                          // MCP_REGISTRY_URL
  std::string text_to_speech_base_url{"https://api.elevenlabs.io"};      // TEXT_TO_SPEECH_BASE_URL
  std::string analytics_key;        // ANALYTICS_KEY: the analytics project's public write key
  std::string analytics_host;       // ANALYTICS_HOST: where analytics events are sent
  std::string documentation_url;    // DOCUMENTATION_URL
  std::string support_email;        // SUPPORT_EMAIL
  std::string footer_text;          // FOOTER_TEXT
  std::string release_page_url;     // RELEASE_PAGE_URL
  std::string release_api_url;      // RELEASE_API_URL
  std::string import_example_base_url;  // IMPORT_EXAMPLE_BASE_URL: the specification importer's example
  // The provider's outside pages that the settings page links to.
  std::string tutorials_url;               // TUTORIALS_URL
  std::string blog_url;                    // BLOG_URL
  std::string source_repository_url;       // SOURCE_REPOSITORY_URL
  std::string community_chat_url;          // COMMUNITY_CHAT_URL
  std::string twitter_url;                 // TWITTER_URL
  std::string linkedin_url;                // LINKEDIN_URL
  std::string pricing_url;                 // PRICING_URL
  std::string model_list_url;              // MODEL_LIST_URL
  std::string text_to_speech_key_page_url; // TEXT_TO_SPEECH_KEY_PAGE_URL
};

// The settings of this process, read from the environment on first use.
const Settings& settings();
// Reads the environment again (tests change variables between cases).
void reload_settings();

}  // namespace md::shell
