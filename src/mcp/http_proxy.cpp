/*
 * Carries out one HTTP request for a caller and returns status, headers and body as text. The
 * method is checked before anything is sent. An ordinary body is read to its end, while an event
 * stream, which may stay open, is read only until a JSON-RPC reply seems present, the stream ends
 * or its time window closes.
 */
#include "mcp/http_proxy.h"

#include <fmt/format.h>

#include "mcp/http_body_text.h"
#include "mcp/http_client.h"
#include "shell/settings.h"
#include "util/text.h"

namespace md::mcp {
namespace {

bool is_accepted_method(const std::string& method) {
  for (const char* accepted : {"GET", "POST", "PUT", "DELETE", "HEAD", "PATCH", "OPTIONS"}) {
    if (method == accepted) return true;
  }
  return false;
}

// Names are lowercased so that the content type can be looked up under one spelling. Of repeated
// headers the last one is kept, and a value that visible_header_value rejects is left out.
std::map<std::string, std::string> reply_headers(const HttpResponse& response) {
  std::map<std::string, std::string> headers;
  for (const auto& header : response.headers()) {
    if (auto value = visible_header_value(header.value)) headers[ascii_lower(header.name)] = *value;
  }
  return headers;
}

// Whether the text read so far holds a JSON-RPC reply: the quoted words "jsonrpc" and "result"
// or "error", anywhere. Only the text from `from` on (with room for a word cut at a chunk's end)
// is searched again.
struct ReplySeen {
  bool jsonrpc = false;
  bool result_or_error = false;
  // The longest word, "jsonrpc" with its quotes, has 9 bytes, so at most 8 of them can lie before
  // `from`: with `from` 100 the search starts at 92. Both flags persist, as the two words may come
  // in different chunks.
  bool update(const std::string& text, std::size_t from) {
    std::size_t start = from > 8 ? from - 8 : 0;
    std::string_view tail = std::string_view(text).substr(start);
    jsonrpc = jsonrpc || contains(tail, "\"jsonrpc\"");
    result_or_error = result_or_error || contains(tail, "\"result\"") || contains(tail, "\"error\"");
    return jsonrpc && result_or_error;
  }
};

Result<std::string> read_event_stream(HttpResponse& response, Millis window) {
  auto deadline = Clock::now() + window;
  std::string text;
  ReplySeen seen;
  while (true) {
    auto piece = response.next_text(deadline);
    if (!piece) {
      // A read error after some text still returns that text; only an error before the first byte
      // fails.
      if (text.empty()) return fail("Failed to read SSE stream: " + piece.error());
      return text;
    }
    // Both the end of the stream and the closed window come here, and the text may be empty.
    if (piece->kind != BodyChunk::Kind::data) return text;
    // The text never exceeds the limit, so the subtraction can't wrap: with a limit of 100 and 90
    // bytes held, a piece of 11 fails.
    if (piece->bytes.size() > response.body_limit() - text.size()) {
      return fail("Failed to read SSE stream: " + body_too_long_text(response.body_limit()));
    }
    std::size_t from = text.size();
    text += piece->bytes;
    if (seen.update(text, from)) return text;
  }
}

}  // namespace

ordered_json to_json(const HttpProxyResponse& response) {
  ordered_json out;
  out["status"] = response.status;
  // Set first so that a reply without headers shows an empty object and not null.
  out["headers"] = ordered_json::object();
  for (const auto& [name, value] : response.headers) out["headers"][name] = value;
  out["body"] = response.body;
  return out;
}

Result<HttpProxyResponse> http_proxy(const std::string& url, const std::string& method,
                                     const std::optional<std::map<std::string, std::string>>& headers,
                                     const std::optional<std::string>& body) {
  const shell::Settings settings = shell::settings();
  HttpClientOptions options;
  options.total_timeout = settings.http_proxy_timeout;
  options.cross_origin_redirect = CrossOriginRedirect::follow_bare;
  auto client = HttpClient::build(options);
  if (!client) return fail("Failed to build HTTP client: " + client.error());
  std::string upper = ascii_upper(method);
  if (!is_accepted_method(upper)) return fail("Unsupported HTTP method: " + quoted_excerpt(method));

  HttpRequest request{upper, url, {}, body};
  if (headers) {
    for (const auto& [name, value] : *headers) request.headers.push_back({name, value});
  }
  auto response = client->send(request);
  if (!response) return fail("HTTP request failed: " + response.error());

  HttpProxyResponse out;
  out.status = std::uint16_t(response->status());
  out.headers = reply_headers(*response);
  auto type = out.headers.find("content-type");
  std::string content_type = type == out.headers.end() ? "" : type->second;
  if (contains(content_type, "text/event-stream")) {
    auto text = read_event_stream(*response, settings.http_proxy_sse_window);
    if (!text) return text.failure();
    out.body = std::move(*text);
  } else {
    auto bytes = response->read_all();
    if (!bytes) return fail("Failed to read response body: " + bytes.error());
    out.body = decode_body_text(*bytes, content_type);
  }
  return out;
}

}  // namespace md::mcp
