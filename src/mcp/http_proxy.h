#pragma once
// One HTTP request made by the backend on behalf of the page, where cross-origin rules do not
// apply. An event-stream reply is read only until a JSON-RPC reply appears in it.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "util/json.h"
#include "util/result.h"

namespace md::mcp {

struct HttpProxyResponse {
  std::uint16_t status = 0;
  std::map<std::string, std::string> headers;  // names in lower case, the last valid value
  std::string body;
};
ordered_json to_json(const HttpProxyResponse& response);

Result<HttpProxyResponse> http_proxy(const std::string& url, const std::string& method,
                                     const std::optional<std::map<std::string, std::string>>& headers,
                                     const std::optional<std::string>& body);

}  // namespace md::mcp
