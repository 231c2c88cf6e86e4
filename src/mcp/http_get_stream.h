#pragma once
// The HTTP client as the shell's streamed GET (the updater's manifest and downloads).
#include "mcp/http_client.h"
#include "shell/http_get.h"

namespace md::mcp {

// Each call uses a client of its own; a body that sends nothing for `stall_limit` fails.
shell::HttpGet streamed_http_get(HttpClientOptions options, Millis stall_limit);

}  // namespace md::mcp
