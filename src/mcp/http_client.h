#pragma once
// The one HTTP client of the MCP side: status and headers before the body, the body read chunk
// by chunk with a deadline, prompt cancellation, redirects and time limits.
#include <chrono>
#include <memory>
#include <cstddef>
#include <functional>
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

// What a redirect to another origin does: refused, or followed without the caller's headers.
enum class CrossOriginRedirect { refuse, follow_bare };

struct HttpClientOptions {
  // The whole request, from sending until the body has been read; none means no limit.
  std::optional<Millis> total_timeout;
  std::optional<Millis> connect_timeout;
  bool use_proxy = true;  // false: neither configured nor system-wide proxies
  CrossOriginRedirect cross_origin_redirect = CrossOriginRedirect::refuse;
  // The longest body read_all() takes; none means the setting HTTP_MAX_BODY_BYTES.
  std::optional<std::size_t> max_body_bytes;
  bool https_only = false;  // refuse plain http, redirects included
};

// "Response body exceeds N bytes".
std::string body_too_long_text(std::size_t limit);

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

// "scheme://host[:port]" in lower case, the port only when it is not the scheme's default;
// nullopt for a text that is not an absolute web URL.
std::optional<std::string> url_origin(std::string_view url);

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
  // between chunks arrives whole; an invalid byte becomes U+FFFD.
  Result<BodyChunk> next_text(Clock::time_point deadline);
  // Asked, before the body grows, with the bytes it is about to hold at the most; a failure ends
  // the read.
  using HoldCheck = std::function<Result<void>(std::size_t bytes)>;
  // The rest of the body, whole; a body longer than the client's limit fails, and so does one
  // that `may_hold` refuses.
  Result<std::string> read_all(const HoldCheck& may_hold = nullptr);
  std::size_t body_limit() const;
  // Whether the transfer ended at the request's time limit.
  bool timed_out() const;
  // Waits `period` without reading (a cancel ends the wait at once): what the peer sends
  // meanwhile gathers, to be read in one piece.
  void rest(Millis period);

  // Where a redirect reply points, resolved against the request's URL; nullopt for other replies.
  std::optional<std::string> redirect_target() const;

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
  // One hop: the request as it is, no redirect followed.
  Result<HttpResponse> start(const HttpRequest& request, const CancelSignal& cancel, Clock::time_point started);
  struct Shared;
  explicit HttpClient(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  std::shared_ptr<Shared> shared_;
};

// Sends a request whose answer is not looked at: done once the status line and headers have come,
// the transfer is closed then (a server may answer with a stream that stays open).
Result<int> send_for_status(HttpClient& client, const HttpRequest& request, CancelSignal cancel = CancelSignal());

}  // namespace md::mcp
