/*
 * Carries out HTTP requests over libcurl's multi interface, driven on the calling thread. send()
 * loops over start(), one transfer per hop, until a reply is no redirect to follow; the response
 * it returns keeps that transfer open for the body. Under both phases lies pump(): curl's
 * callbacks fill the transfer's headers and pending bytes, and pump() returns once its caller's
 * condition holds. A client and its responses share one multi handle, so two threads must not
 * drive them at once.
 */
#include "mcp/http_client.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <condition_variable>
#include <mutex>

#include "shell/settings.h"
#include "util/text.h"

namespace md::mcp {
namespace {

constexpr long kMaxRedirects = 10;
// A cancel interrupts the poll through curl_multi_wakeup, so this bounds only how long an idle
// round sleeps.
constexpr int kLongestPollMs = 1000;
// With more request header bytes than this, error_text() puts an out-of-memory result down to the
// request rather than to the reply.
constexpr std::size_t kLargeRequestHeaders = 16 * 1024;
// The body bytes a transfer gathers before the caller takes them; past it the transfer waits.
constexpr std::size_t kMaxPendingBody = 256 * 1024;
// The longest response header line the transfer engine holds.
constexpr std::size_t kMaxResponseHeaderBytes = CURL_MAX_HTTP_HEADER;

// Held through a shared_ptr by the client and by each transfer, so the multi handle outlives the
// easy handles attached to it, even when a response outlives its client.
struct MultiHandle {
  CURLM* handle = nullptr;
  ~MultiHandle() {
    if (handle) curl_multi_cleanup(handle);
  }
};

bool is_token_char(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  // Setting bit 0x20 folds upper case onto lower: 'A' (0x41) becomes 0x61. Neighbours stay out,
  // since '@' becomes 0x60 and '[' becomes 0x7B, just outside a to z.
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(char(c)) != std::string_view::npos;
}

bool iequals(std::string_view a, std::string_view b) { return ascii_lower(a) == ascii_lower(b); }

bool is_followed_redirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string_view trim_line_end(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

int parse_status_line(std::string_view line) {
  // The code is the run of digits after the first space: "HTTP/1.1 204 No Content" gives 204, and
  // so does "HTTP/2 204" without a phrase. A line without a space gives 0, which on_header_line()
  // does not take for a final reply.
  auto space = line.find(' ');
  if (space == std::string_view::npos) return 0;
  int status = 0;
  for (std::size_t i = space + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    status = status * 10 + (line[i] - '0');
  }
  return status;
}

void global_init() {
  // curl_global_init must have run before other curl use; the once_flag lets several threads build
  // clients at the same time.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct UrlHandle {
  CURLU* handle = curl_url();
  ~UrlHandle() { curl_url_cleanup(handle); }
  // The text is allocated by curl, so it is copied and handed back with curl_free. An absent part,
  // such as a port the URL does not spell out, gives nullopt.
  std::optional<std::string> part(CURLUPart which, unsigned flags = 0) const {
    char* text = nullptr;
    if (curl_url_get(handle, which, &text, flags) != CURLUE_OK || !text) return std::nullopt;
    std::string out(text);
    curl_free(text);
    return out;
  }
};

}  // namespace

std::optional<std::string> url_origin(std::string_view url) {
  UrlHandle parsed;
  if (!parsed.handle || curl_url_set(parsed.handle, CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  auto scheme = parsed.part(CURLUPART_SCHEME);
  auto host = parsed.part(CURLUPART_HOST);
  if (!scheme || !host || (*scheme != "http" && *scheme != "https")) return std::nullopt;
  std::string origin = *scheme + "://" + ascii_lower(*host);
  auto port = parsed.part(CURLUPART_PORT);
  if (port && *port != (*scheme == "http" ? "80" : "443")) origin += ":" + *port;
  return origin;
}

std::string body_too_long_text(std::size_t limit) { return fmt::format("Response body exceeds {} bytes", limit); }

Result<void> check_header(std::string_view name, std::string_view value) {
  bool name_ok = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return is_token_char(c); });
  if (!name_ok) return fail("Invalid HTTP header name " + debug_quoted(quoted_excerpt(name)));
  // A CR or LF would end the header line early and let the rest of the value pass as further
  // headers. Bytes from 0x80 up are accepted here, unlike in visible_header_value().
  for (unsigned char c : value) {
    if ((c < 0x20 && c != '\t') || c == 0x7F) {
      return fail("Invalid HTTP header value for " + debug_quoted(quoted_excerpt(name)) +
                  ": control characters (such as CR or LF) are not allowed");
    }
  }
  return {};
}

std::optional<std::string> visible_header_value(std::optional<std::string> value) {
  if (!value) return std::nullopt;
  for (unsigned char c : *value) {
    if ((c < 0x20 || c > 0x7E) && c != '\t') return std::nullopt;
  }
  return value;
}

std::string status_text(int status) {
  static const std::pair<int, const char*> kReasons[] = {
      {100, "Continue"}, {101, "Switching Protocols"}, {200, "OK"}, {201, "Created"}, {202, "Accepted"},
      {203, "Non Authoritative Information"}, {204, "No Content"}, {205, "Reset Content"},
      {206, "Partial Content"}, {300, "Multiple Choices"}, {301, "Moved Permanently"}, {302, "Found"},
      {303, "See Other"}, {304, "Not Modified"}, {307, "Temporary Redirect"}, {308, "Permanent Redirect"},
      {400, "Bad Request"}, {401, "Unauthorized"}, {402, "Payment Required"}, {403, "Forbidden"},
      {404, "Not Found"}, {405, "Method Not Allowed"}, {406, "Not Acceptable"}, {408, "Request Timeout"},
      {409, "Conflict"}, {410, "Gone"}, {411, "Length Required"}, {412, "Precondition Failed"},
      {413, "Payload Too Large"}, {414, "URI Too Long"}, {415, "Unsupported Media Type"},
      {422, "Unprocessable Entity"}, {429, "Too Many Requests"}, {500, "Internal Server Error"},
      {501, "Not Implemented"}, {502, "Bad Gateway"}, {503, "Service Unavailable"},
      {504, "Gateway Timeout"}, {505, "HTTP Version Not Supported"}};
  for (const auto& [code, reason] : kReasons) {
    if (code == status) return std::to_string(status) + " " + reason;
  }
  return std::to_string(status);
}

struct HttpClient::Shared {
  HttpClientOptions options;
  std::shared_ptr<MultiHandle> multi;
};

// The state of one hop, reached by curl's callbacks through a raw pointer. It therefore lives on
// the heap at a fixed address, and moving an HttpResponse moves only the owning pointer.
struct HttpResponse::Transfer {
  std::shared_ptr<MultiHandle> multi;
  std::size_t body_limit = 0;
  std::size_t header_bytes = 0;  // of the request's header lines
  CURL* easy = nullptr;
  curl_slist* header_list = nullptr;
  CancelSignal cancel;
  char error[CURL_ERROR_SIZE] = {};

  int status = 0;
  HttpHeaders headers;
  bool headers_done = false;
  std::string pending;  // body bytes not yet handed out
  bool paused = false;   // the body waits until `pending` has been taken
  bool finished = false;
  CURLcode result = CURLE_OK;

  ~Transfer() {
    if (easy) {
      // The easy handle must leave the multi handle before it is cleaned up. The header list is
      // freed last, as curl does not copy it and may use it as long as the easy handle lives.
      curl_multi_remove_handle(multi->handle, easy);
      curl_easy_cleanup(easy);
    }
    curl_slist_free_all(header_list);
  }

  std::string error_text() const {
    // The transfer engine reports a request head it cannot hold as being out of memory.
    if (result == CURLE_OUT_OF_MEMORY && header_bytes > kLargeRequestHeaders) {
      return "Request headers are too large to send";
    }
    // It reports a response header line it cannot hold the same way.
    if (result == CURLE_OUT_OF_MEMORY && !headers_done) {
      return "Response header exceeds " + std::to_string(kMaxResponseHeaderBytes) + " bytes";
    }
    if (error[0]) return error;
    return curl_easy_strerror(result);
  }

  void on_header_line(std::string_view raw) {
    if (headers_done) return;  // trailers
    std::string_view line = trim_line_end(raw);
    // Each status line starts a new reply, so the headers of an interim one are discarded: after a
    // 103 and then a 200, only the headers of the 200 remain.
    if (starts_with(line, "HTTP/")) {
      status = parse_status_line(line);
      headers.clear();
      return;
    }
    if (line.empty()) {
      // The end of one reply's headers: interim replies are not final.
      if (status >= 200) headers_done = true;
      return;
    }
    // A line that starts with a blank continues the previous value and is joined to it by one
    // space; without a previous header it is dropped.
    if (line.front() == ' ' || line.front() == '\t') {
      if (!headers.empty()) headers.back().value += " " + std::string(trim(line));
      return;
    }
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return;
    headers.push_back({std::string(line.substr(0, colon)), std::string(trim(line.substr(colon + 1)))});
  }

  enum class Pump { ready, finished, timed_out, cancelled, failed };

  // Drives the transfer until `ready` holds, it ends, the deadline passes or it is cancelled.
  Pump pump(const std::function<bool()>& ready, std::optional<Clock::time_point> deadline) {
    // A cancel can come from another thread, and curl_multi_wakeup may be called from there. A
    // wake-up sent just before the poll is not lost: it makes the next curl_multi_poll return at
    // once. The hook ends with this call, so a later cancel does not touch the handle from here.
    auto hook = cancel.on_cancel([m = multi->handle] { curl_multi_wakeup(m); });
    auto passed = [&] { return deadline && Clock::now() >= *deadline; };
    while (true) {
      // Checked on every round, so a window also ends while data keeps arriving.
      if (passed()) return Pump::timed_out;
      // Readiness comes before the end and before a cancel, so body bytes already gathered are
      // still handed out when the transfer has finished, failed or been cancelled meanwhile.
      if (ready()) return Pump::ready;
      if (finished) return Pump::finished;
      if (cancel.cancelled()) return Pump::cancelled;
      // A paused transfer resumes only after its bytes have been taken. The flag is cleared first
      // because curl may call on_body() from inside curl_easy_pause and set it again. The next
      // round then tests `ready` before any polling, as the bytes may already be here.
      if (paused && pending.empty()) {
        paused = false;
        curl_easy_pause(easy, CURLPAUSE_CONT);  // may hand the held bytes over at once
        continue;
      }
      int running = 0;
      CURLMcode code = curl_multi_perform(multi->handle, &running);
      if (code != CURLM_OK) {
        std::snprintf(error, sizeof error, "%s", curl_multi_strerror(code));
        return Pump::failed;
      }
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi->handle, &left)) {
        // The multi handle is shared, so a completion message counts only when it belongs to this
        // transfer's own easy handle.
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
          finished = true;
          result = message->data.result;
        }
      }
      if (ready()) return Pump::ready;
      if (finished) return Pump::finished;
      int wait_ms = kLongestPollMs;
      if (deadline) {
        auto left_time = *deadline - Clock::now();
        if (left_time <= Clock::duration::zero()) continue;
        // Rounded up: with 0.4 ms left the poll waits 1 ms, whereas rounding down to 0 would spin
        // until the deadline.
        auto left_ms = std::chrono::ceil<Millis>(left_time).count();
        wait_ms = int(std::min<long long>(wait_ms, left_ms));
      }
      curl_multi_poll(multi->handle, nullptr, 0, wait_ms, nullptr);
    }
  }
};

namespace {

size_t on_header(char* data, size_t size, size_t count, void* user) {
  static_cast<HttpResponse::Transfer*>(user)->on_header_line(std::string_view(data, size * count));
  return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<HttpResponse::Transfer*>(user);
  // The test comes before the append, so `pending` may pass the mark by one delivery. A pausing
  // callback consumes nothing; curl keeps the block and delivers it again, so it must not be
  // appended here as well.
  if (transfer->pending.size() >= kMaxPendingBody) {
    transfer->paused = true;  // handed again once the caller has taken what is pending
    return CURL_WRITEFUNC_PAUSE;
  }
  transfer->pending.append(data, size * count);
  return size * count;
}

bool has_header(const HttpHeaders& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(), [&](const HttpHeader& h) { return iequals(h.name, name); });
}

void add_header_line(curl_slist*& list, const std::string& line) { list = curl_slist_append(list, line.c_str()); }

// The next hop of a redirect: 303 (and 301 or 302 after a POST) turns into a GET without a body.
HttpRequest redirected(HttpRequest request, int status, std::string target) {
  // A PUT answered with 302 stays a PUT with its body, and 307 and 308 change nothing for any
  // method. A DELETE answered with 303 becomes a GET, while a HEAD stays a HEAD.
  bool to_get = (status == 303 && request.method != "HEAD") || ((status == 301 || status == 302) && request.method == "POST");
  if (to_get) {
    request.method = "GET";
    request.body.reset();
  }
  request.url = std::move(target);
  return request;
}

}  // namespace

Result<HttpClient> HttpClient::build(HttpClientOptions options) {
  global_init();
  auto multi = std::make_shared<MultiHandle>();
  multi->handle = curl_multi_init();
  if (!multi->handle) return fail("the transfer engine could not be created");
  return HttpClient(std::make_shared<Shared>(Shared{options, std::move(multi)}));
}

Result<HttpResponse> HttpClient::send(const HttpRequest& request, CancelSignal cancel) {
  // Checked before the first hop, so a bad header fails without any connection. Later hops carry
  // these headers or none, and need no new check.
  for (const auto& header : request.headers) {
    if (auto checked = check_header(header.name, header.value); !checked) return checked.failure();
  }
  HttpRequest hop = request;
  // Taken once for all hops: with a limit of 30 s and 12 s spent on the first hop, the second gets
  // 18 s.
  const Clock::time_point started = Clock::now();
  for (long redirects = 0;; ++redirects) {
    auto response = start(hop, cancel, started);
    if (!response) return response;
    auto target = response->redirect_target();
    if (!target) return response;
    // Ten redirects are followed; an eleventh fails, so at most eleven requests go out.
    if (redirects == kMaxRedirects) return fail(fmt::format("Too many redirects (more than {})", kMaxRedirects));
    auto target_origin = url_origin(*target);
    if (!target_origin) return fail("Redirect to an unsupported URL refused");
    // Compared with the hop just sent, not with the first URL. Since the cleared headers belong to
    // `hop`, they stay away even if a later redirect leads back to the first origin.
    if (target_origin != url_origin(hop.url)) {
      if (shared_->options.cross_origin_redirect == CrossOriginRedirect::refuse) {
        return fail("Redirect to another origin refused: " + *target_origin);
      }
      hop.headers.clear();  // nothing of the caller's travels to a host it did not name
    }
    hop = redirected(std::move(hop), response->status(), std::move(*target));
  }
}

Result<HttpResponse> HttpClient::start(const HttpRequest& request, const CancelSignal& cancel,
                                       Clock::time_point started) {
  auto transfer = std::make_unique<HttpResponse::Transfer>();
  transfer->multi = shared_->multi;
  transfer->body_limit = shared_->options.max_body_bytes.value_or(shell::settings().http_max_body_bytes);
  // The copy shares the caller's signal, so a cancel also ends body reads long after send() has
  // returned.
  transfer->cancel = cancel;
  CURL* easy = curl_easy_init();
  if (!easy) return fail("the transfer could not be created");
  transfer->easy = easy;

  const HttpClientOptions& options = shared_->options;
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  // Keeps curl from using signals for its timeouts, which would affect the whole process and not
  // just this thread.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
  const char* protocols = options.https_only ? "https" : "http,https";
  // Set anew for every hop, so an https-only client also refuses a redirect to plain http.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, protocols);
  // Redirects are followed by send(), which decides what the next hop may carry.
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  if (options.total_timeout) {
    // The limit covers every hop of a redirected request together.
    auto left = *options.total_timeout - std::chrono::duration_cast<Millis>(Clock::now() - started);
    // At least 1, because curl reads 0 as no limit: a hop that starts with its time used up must
    // time out, not run without end.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(std::max<Millis::rep>(1, left.count())));
  }
  if (options.connect_timeout) {
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(options.connect_timeout->count()));
  }
  if (!options.use_proxy) {
    // An explicit empty proxy also overrides the proxy environment variables, which curl would
    // otherwise consult.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
  }

  for (const auto& header : request.headers) {
    // The 4 stands for the colon, the space and the CR LF around each name and value.
    transfer->header_bytes += header.name.size() + header.value.size() + 4;
    // "Name;" is how an empty value is sent; "Name:" would remove the header.
    add_header_line(transfer->header_list,
                    header.value.empty() ? header.name + ";" : header.name + ": " + header.value);
  }
  // Nothing is added on the caller's behalf: no form content type for a body, no Expect.
  if (request.body && !has_header(request.headers, "content-type")) add_header_line(transfer->header_list, "Content-Type:");
  add_header_line(transfer->header_list, "Expect:");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->header_list);

  if (request.method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (request.body || request.method == "POST") {
    const std::string& body = request.body ? *request.body : std::string();
    // The size must be set before the copy: without it curl would measure the body as a C string
    // and cut it at the first zero byte.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body.c_str());
    // The body options make curl send a POST; a PUT or PATCH with a body replaces only the method
    // word.
    if (request.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  } else if (request.method == "GET") {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  if (CURLMcode code = curl_multi_add_handle(shared_->multi->handle, easy); code != CURLM_OK) {
    // Cleared by hand, since ~Transfer() would otherwise try to remove a handle that was never
    // added.
    curl_easy_cleanup(easy);
    transfer->easy = nullptr;
    return fail(curl_multi_strerror(code));
  }
  auto* t = transfer.get();
  // Waits for the headers without a deadline of its own; curl's timeouts set above still apply. If
  // the transfer breaks after the headers are complete, this still succeeds, and the error appears
  // when the body is read.
  switch (t->pump([t] { return t->headers_done; }, std::nullopt)) {
    case HttpResponse::Transfer::Pump::ready:
      break;
    case HttpResponse::Transfer::Pump::finished:
      if (t->result != CURLE_OK) return fail(t->error_text());
      t->headers_done = true;
      break;
    case HttpResponse::Transfer::Pump::cancelled:
      return fail("request cancelled");
    case HttpResponse::Transfer::Pump::timed_out:
    case HttpResponse::Transfer::Pump::failed:
      return fail(t->error_text());
  }
  return HttpResponse(std::move(transfer));
}

HttpResponse::HttpResponse(std::unique_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}
HttpResponse::HttpResponse(HttpResponse&&) noexcept = default;
HttpResponse& HttpResponse::operator=(HttpResponse&&) noexcept = default;
HttpResponse::~HttpResponse() = default;

std::optional<std::string> HttpResponse::redirect_target() const {
  if (!is_followed_redirect(transfer_->status) || !header("location")) return std::nullopt;
  char* target = nullptr;
  if (curl_easy_getinfo(transfer_->easy, CURLINFO_REDIRECT_URL, &target) != CURLE_OK || !target) return std::nullopt;
  return std::string(target);
}

int HttpResponse::status() const { return transfer_->status; }
const HttpHeaders& HttpResponse::headers() const { return transfer_->headers; }

std::optional<std::string> HttpResponse::header(std::string_view name) const {
  for (const auto& h : transfer_->headers) {
    if (iequals(h.name, name)) return h.value;
  }
  return std::nullopt;
}

Result<BodyChunk> HttpResponse::next_chunk(Clock::time_point deadline) {
  Transfer* t = transfer_.get();
  // The exchange leaves `pending` empty, which is what lets the next pump() resume a paused
  // transfer.
  auto take = [t] { return BodyChunk{BodyChunk::Kind::data, std::exchange(t->pending, std::string())}; };
  std::optional<Clock::time_point> limit;
  // The largest time point means no deadline, so pump() skips its time arithmetic altogether.
  if (deadline != Clock::time_point::max()) limit = deadline;
  switch (t->pump([t] { return !t->pending.empty(); }, limit)) {
    case Transfer::Pump::ready:
      return take();
    case Transfer::Pump::finished:
      if (t->result != CURLE_OK) return fail(t->error_text());
      return BodyChunk{BodyChunk::Kind::end, {}};
    case Transfer::Pump::timed_out:
      // Not a failure: the transfer stays open, and a later call carries on where this one
      // stopped.
      return BodyChunk{BodyChunk::Kind::timed_out, {}};
    case Transfer::Pump::cancelled:
      return fail("request cancelled");
    case Transfer::Pump::failed:
      break;
  }
  return fail(t->error_text());
}

Result<BodyChunk> HttpResponse::next_text(Clock::time_point deadline) {
  while (true) {
    auto chunk = next_chunk(deadline);
    // The stream ended inside a character. The leftover goes out as repaired text first;
    // `finished` stays set, so the next call reports the end.
    if (chunk && chunk->kind == BodyChunk::Kind::end && !carry_.empty()) {
      return BodyChunk{BodyChunk::Kind::data, utf8_lossy(std::exchange(carry_, std::string()))};
    }
    if (!chunk || chunk->kind != BodyChunk::Kind::data) return chunk;
    // With "é" (C3 A9) split over two chunks, the first leaves C3 in `carry_` and yields no text,
    // so the loop reads on; the second is joined to it and gives the whole character. A timeout in
    // between leaves `carry_` in place.
    std::string bytes = carry_.empty() ? std::move(chunk->bytes) : std::exchange(carry_, std::string()) + chunk->bytes;
    std::size_t complete = utf8_complete_prefix(bytes);
    carry_ = bytes.substr(complete);
    bytes.resize(complete);
    if (bytes.empty()) continue;
    if (is_valid_utf8(bytes)) return BodyChunk{BodyChunk::Kind::data, std::move(bytes)};
    return BodyChunk{BodyChunk::Kind::data, utf8_lossy(bytes)};
  }
}

Result<std::string> HttpResponse::read_all(const HoldCheck& may_hold) {
  const std::size_t limit = transfer_->body_limit;
  std::string body;
  if (auto length = header("content-length")) {
    // Text without leading digits gives 0, so the announcement then serves only as a weak hint;
    // the loop below counts the real bytes against the limit.
    std::size_t announced = std::strtoull(length->c_str(), nullptr, 10);
    if (announced > limit) return fail(body_too_long_text(limit));
    if (may_hold) {
      if (auto held = may_hold(announced); !held) return held.failure();
    }
    body.reserve(announced);
  }
  while (true) {
    auto chunk = next_chunk(Clock::time_point::max());
    if (!chunk) return chunk.failure();
    if (chunk->kind != BodyChunk::Kind::data) return body;
    // Written as a subtraction so that a huge chunk cannot overflow a sum; `body` never exceeds
    // the limit, so the difference cannot wrap.
    if (chunk->bytes.size() > limit - body.size()) return fail(body_too_long_text(limit));
    const std::size_t needed = body.size() + chunk->bytes.size();
    if (needed > body.capacity()) {
      // Never past the limit: a body within it is charged at most the limit.
      const std::size_t grown = std::min(std::max(needed, 2 * body.capacity()), limit);
      if (may_hold) {
        if (auto held = may_hold(grown); !held) return held.failure();
      }
      body.reserve(grown);
    }
    body += chunk->bytes;
  }
}

Result<int> send_for_status(HttpClient& client, const HttpRequest& request, CancelSignal cancel) {
  auto response = client.send(request, std::move(cancel));
  if (!response) return response.failure();
  return response->status();
}

std::size_t HttpResponse::body_limit() const { return transfer_->body_limit; }
// True only for curl's own time limits. A deadline that passes in next_chunk() leaves `result`
// untouched and shows as a timed_out chunk instead.
bool HttpResponse::timed_out() const { return transfer_->result == CURLE_OPERATION_TIMEDOUT; }

void HttpResponse::rest(Millis period) {
  struct Wake {
    std::mutex mutex;
    std::condition_variable cv;
    bool cancelled = false;
  };
  auto wake = std::make_shared<Wake>();
  // Registered before `wake->mutex` is taken: if the signal is already cancelled the callback runs
  // right here and locks that mutex itself.
  auto hook = transfer_->cancel.on_cancel([wake] {
    std::lock_guard lock(wake->mutex);
    wake->cancelled = true;
    wake->cv.notify_all();
  });
  // Declared after the hook, so it is released before it. The other way round, the hook would wait
  // for the signal's lock while a running cancel() waits for this mutex. The `cancelled` flag
  // covers a cancel that came before the wait began.
  std::unique_lock lock(wake->mutex);
  wake->cv.wait_for(lock, period, [&] { return wake->cancelled; });
}

}  // namespace md::mcp
