/*
 * Builds a function that GETs a URL and pushes the reply into a sink: first the status and length,
 * then each piece of the body. A failure returned by the sink ends the transfer and becomes the
 * result.
 */
#include "mcp/http_get_stream.h"

#include <charconv>

namespace md::mcp {
namespace {

// The length counts only if the whole header is one decimal number that fits 64 bits: "120" gives
// 120, "120 bytes" gives none.
std::optional<std::uint64_t> content_length(const HttpResponse& reply) {
  auto header = reply.header("content-length");
  if (!header) return std::nullopt;
  std::uint64_t length = 0;
  auto [end, ec] = std::from_chars(header->data(), header->data() + header->size(), length);
  if (ec != std::errc() || end != header->data() + header->size()) return std::nullopt;
  return length;
}

}  // namespace

shell::HttpGet streamed_http_get(HttpClientOptions options, Millis stall_limit) {
  return [options, stall_limit](const std::string& url, const shell::HttpGetSink& sink) -> Result<void> {
    auto client = HttpClient::build(options);
    if (!client) return client.failure();
    auto reply = client->send(HttpRequest{"GET", url, {}, std::nullopt});
    if (!reply) return reply.failure();
    if (auto started = sink.on_start({reply->status(), content_length(*reply)}); !started) return started;
    while (true) {
      // The deadline is set anew for each chunk, so it bounds a pause, not the whole body.
      auto chunk = reply->next_chunk(Clock::now() + stall_limit);
      if (!chunk) return chunk.failure();
      if (chunk->kind == BodyChunk::Kind::end) return {};
      if (chunk->kind == BodyChunk::Kind::timed_out) return fail("the server stopped sending");
      if (auto taken = sink.on_bytes(chunk->bytes); !taken) return taken;
    }
  };
}

}  // namespace md::mcp
