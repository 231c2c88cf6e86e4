#pragma once
// A streamed HTTP GET, handed to the shell by the application (the HTTP client lives in a feature
// folder, which the shell does not know).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace md::shell {

struct HttpGetStart {
  int status = 0;
  std::optional<std::uint64_t> content_length;  // absent for a chunked or unannounced body
};

struct HttpGetSink {
  // Called once with the final reply's status; a failure ends the transfer with that failure.
  std::function<Result<void>(const HttpGetStart&)> on_start;
  // Called for each piece of the body, in order; a failure ends the transfer with that failure.
  std::function<Result<void>(std::string_view bytes)> on_bytes;
};

// Fetches `url`, following redirects.
using HttpGet = std::function<Result<void>(const std::string& url, const HttpGetSink& sink)>;

}  // namespace md::shell
