#pragma once
// The one HTTP client of the MCP side: status and headers before the body, the body read chunk
// by chunk with a deadline, prompt cancellation, redirects and time limits.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mcp/http_cancel.h"
#include "util/result.h"

namespace md::mcp {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

struct HttpHeader {
  std::string name;
  std::string value;
};
using HttpHeaders = std::vector<HttpHeader>;

struct HttpClientOptions {
  // The whole request, from sending until the body has been read; none means no limit.
  std::optional<Millis> total_timeout;
  std::optional<Millis> connect_timeout;
  bool use_proxy = true;  // false: neither configured nor system-wide proxies
  bool https_only = false;  // refuse plain http, redirects included
};

struct HttpRequest {
  std::string method;  // upper case
  std::string url;
  HttpHeaders headers;  // sent in this order; a name may occur more than once
  std::optional<std::string> body;
};

// A header name must be a token and a value must hold no control character (CR and LF
// included); a refusal names the header, never its value.
Result<void> check_header(std::string_view name, std::string_view value);

// The value when every byte is visible ASCII, a space or a tab.
std::optional<std::string> visible_header_value(std::optional<std::string> value);

// "200 OK": the code and its standard reason phrase (only the code when it has none).
std::string status_text(int status);

struct BodyChunk {
  enum class Kind { data, end, timed_out };
  Kind kind = Kind::end;
  std::string bytes;
};

class HttpResponse {
 public:
  struct Transfer;
  explicit HttpResponse(std::unique_ptr<Transfer> transfer);
  HttpResponse(HttpResponse&&) noexcept;
  HttpResponse& operator=(HttpResponse&&) noexcept;
  ~HttpResponse();  // drops the rest of the body

  int status() const;
  // The reply's headers in arrival order, names as the server wrote them.
  const HttpHeaders& headers() const;
  // The first value of a header, its name compared without regard to ASCII case.
  std::optional<std::string> header(std::string_view name) const;

  // The next bytes of the body, waiting at most until `deadline`. A failure carries the client's
  // description (also for a cancelled transfer).
  Result<BodyChunk> next_chunk(Clock::time_point deadline);
  // The next piece of body text: chunks decoded as UTF-8 incrementally, so a character split
  // between chunks arrives whole. A piece that is not valid UTF-8 is dropped.
  Result<BodyChunk> next_text(Clock::time_point deadline);
  // The rest of the body, whole.
  Result<std::string> read_all();

 private:
  std::unique_ptr<Transfer> transfer_;
  std::string carry_;  // the start of a character whose end has not arrived
};

class HttpClient {
 public:
  static Result<HttpClient> build(HttpClientOptions options);

  // Sends the request and waits for the status and headers of the final reply (after
  // redirects). One request at a time per client; requests of one client share connections.
  Result<HttpResponse> send(const HttpRequest& request, CancelSignal cancel = CancelSignal());

 private:
  struct Shared;
  explicit HttpClient(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  std::shared_ptr<Shared> shared_;
};

}  // namespace md::mcp
