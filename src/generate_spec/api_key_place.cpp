#include "generate_spec/api_key_place.h"

#include <vector>

namespace md::generate_spec {
namespace {

std::optional<ApiKeyPlace> place_of(const std::optional<std::string>& name, const std::optional<std::string>& in) {
  if (!name || name->empty() || !in) return std::nullopt;
  if (*in == "header" || *in == "query" || *in == "cookie") return ApiKeyPlace{*name, *in};
  return std::nullopt;
}

bool requires_auth(const std::optional<AuthConfig>& auth) { return auth && auth->type != "none"; }

// Whether the document requires any authentication, of its own or of an operation. Schemes that
// no requirement names leave it silent.
bool speaks_of_auth(const ParsedSpec& spec) {
  if (requires_auth(spec.global_auth)) return true;
  for (const ParsedCollection& collection : spec.collections) {
    for (const ParsedApi& api : collection.apis) {
      if (requires_auth(api.auth)) return true;
    }
  }
  return false;
}

ApiKeyPlace default_place(const ParsedSpec& spec) {
  std::vector<ApiKeyPlace> schemes;
  for (const auto& [name, scheme] : spec.security_schemes) {
    if (scheme.type != "apiKey" && scheme.type != "api-key") continue;
    if (auto place = place_of(scheme.name, scheme.in)) schemes.push_back(*place);
  }
  if (schemes.size() == 1) return schemes.front();
  return {"X-API-Key", "header"};
}

}  // namespace

ApiKeyPlaces::ApiKeyPlaces(const ParsedSpec& spec)
    : speaks_of_auth_(speaks_of_auth(spec)), default_(default_place(spec)), global_auth_(spec.global_auth) {}

// The operation's own requirement, else the document's, which applies to every operation without
// its own.
std::optional<ApiKeyPlace> ApiKeyPlaces::of(const ParsedApi& api) const {
  const std::optional<AuthConfig>& auth = api.auth ? api.auth : global_auth_;
  if (auth && auth->type == "api-key") {
    if (auto place = place_of(auth->name, auth->in)) return place;
    return default_;
  }
  if (auth || speaks_of_auth_) return std::nullopt;
  return default_;
}

}  // namespace md::generate_spec
