#include "mcp/http_endpoint.h"

#include <boost/url.hpp>

#include "util/text.h"

namespace md::mcp {

Result<std::string> resolve_endpoint(const std::string& url, const std::string& endpoint) {
  if (endpoint.size() >= 4 && starts_with(endpoint, "http")) return endpoint;
  auto base = boost::urls::parse_uri(url);
  if (!base) return fail("Invalid base URL: " + base.error().message());
  auto reference = boost::urls::parse_uri_reference(endpoint);
  if (!reference) return fail("Failed to resolve endpoint URL: " + reference.error().message());
  boost::urls::url resolved;
  if (auto done = boost::urls::resolve(*base, *reference, resolved); !done) {
    return fail("Failed to resolve endpoint URL: " + done.error().message());
  }
  // The result's fragment is the reference's own, never the base's.
  if (!reference->has_fragment()) resolved.remove_fragment();
  // A web URL with a host always has a path; its empty path is written as "/".
  if (resolved.has_authority() && resolved.path().empty()) resolved.set_path("/");
  return std::string(resolved.buffer());
}

}  // namespace md::mcp
