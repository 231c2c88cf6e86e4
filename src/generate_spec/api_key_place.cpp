/*
 * Works out which API keys an operation's request carries, where each goes and which environment
 * variable it is read from. The constructor scans all operations once and gives a variable to
 * every scheme that some requirement combines with another key; of() and credentials() then only
 * look things up. An operation's own requirement replaces the document's, and keys without a
 * variable of their own share API_KEY.
 */
#include "generate_spec/api_key_place.h"

#include <set>

#include "generate_spec/identifier_forms.h"
#include "generate_spec/project_names.h"

namespace md::generate_spec {
namespace {

// Yields a place only for a non-empty name in one of the three supported locations, so callers can
// treat an incomplete scheme as absent.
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

bool api_key_scheme(const SecurityScheme& scheme) { return scheme.type == "apiKey" || scheme.type == "api-key"; }

ApiKeyPlace default_place(const ParsedSpec& spec) {
  std::vector<ApiKeyPlace> schemes;
  for (const auto& [name, scheme] : spec.security_schemes) {
    if (!api_key_scheme(scheme)) continue;
    if (auto place = place_of(scheme.name, scheme.in)) schemes.push_back(*place);
  }
  // The document's scheme is used only when exactly one is complete; with two or more there is no
  // basis for a choice, and the generic header is returned.
  if (schemes.size() == 1) return schemes.front();
  return {"X-API-Key", "header"};
}

}  // namespace

ApiKeyPlaces::ApiKeyPlaces(const ParsedSpec& spec, const std::vector<OperationGroup>& groups,
                           std::set<std::string> taken)
    : speaks_of_auth_(speaks_of_auth(spec)),
      default_(default_place(spec)),
      global_auth_(spec.global_auth),
      schemes_(spec.security_schemes) {
  // Reserved first, so that no scheme's variable can take the name of the shared key or of the
  // token.
  taken.insert({kApiKeyVariable, kBearerVariable});
  for (const OperationGroup& group : groups) {
    for (const GroupedOperation& op : group.operations) {
      const std::optional<AuthConfig>& auth = op.api.auth ? op.api.auth : global_auth_;
      // A single key can be read from the shared variable; only requirements of two or more keys
      // need to tell them apart.
      if (!auth || auth->type != "api-key" || !auth->keys || auth->keys->size() < 2) continue;
      for (const ApiKeyRef& key : *auth->keys) {
        if (variable_of_scheme_.count(key.scheme)) continue;
        const std::string stem = environment_name(key.scheme);
        // A stem "FOO" gives API_KEY_FOO. An empty stem leaves API_KEY, which is already in
        // `taken`, so claim_unique has to settle the name.
        const std::string own = std::string(kApiKeyVariable) + (stem.empty() ? "" : "_" + stem);
        const std::string env = claim_unique(taken, own, "_");
        variable_of_scheme_.emplace(key.scheme, env);
        own_variables_.push_back({env, key.scheme});
      }
    }
  }
}

// The variable of the key that a scheme of its own with this name and place stands for.
std::string ApiKeyPlaces::variable_of(const std::string& name, const std::string& in) const {
  // Needed for a requirement of one key, which is matched here by name and location rather than by
  // scheme. A scheme that is also combined elsewhere thus keeps the same variable in both cases.
  for (const auto& [scheme_name, scheme] : schemes_) {
    if (!api_key_scheme(scheme) || scheme.name != name || scheme.in != in) continue;
    auto found = variable_of_scheme_.find(scheme_name);
    if (found != variable_of_scheme_.end()) return found->second;
  }
  return kApiKeyVariable;
}

// The operation's own requirement, else the document's, which applies to every operation without
// its own.
std::vector<ApiKeyPlace> ApiKeyPlaces::of(const ParsedApi& api) const {
  const std::optional<AuthConfig>& auth = api.auth ? api.auth : global_auth_;
  if (auth && auth->type == "api-key") {
    std::vector<ApiKeyPlace> places;
    if (auth->keys && auth->keys->size() > 1) {
      for (const ApiKeyRef& key : *auth->keys) {
        auto env = variable_of_scheme_.find(key.scheme);
        if (auto place = place_of(key.name, key.in); place && env != variable_of_scheme_.end()) {
          places.push_back({place->name, place->in, env->second});
        }
      }
      // If none of the keys has a usable place, the requirement is treated like a single key
      // below.
      if (!places.empty()) return places;
    }
    ApiKeyPlace place = place_of(auth->name, auth->in).value_or(default_);
    place.env = variable_of_scheme_.empty() ? kApiKeyVariable : variable_of(place.name, place.in);
    return {place};
  }
  // Another kind of requirement, including "none", gives no key, and neither does a missing one
  // when some operation requires authentication.
  if (auth || speaks_of_auth_) return {};
  return {default_};
}

std::vector<ApiKeyPlace> ApiKeyPlaces::credentials(const ParsedApi& api, const std::string& choice) const {
  const std::optional<AuthConfig>& auth = api.auth ? api.auth : global_auth_;
  // True only when the requirement itself names a bearer scheme together with its keys.
  const bool beside_bearer = auth && auth->type == "api-key" && auth->bearer;
  if (choice == "bearer") return beside_bearer ? of(api) : std::vector<ApiKeyPlace>{};
  if (choice != "api-key") return {};
  std::vector<ApiKeyPlace> places = of(api);
  if (beside_bearer) places.push_back({"Authorization", "bearer", kBearerVariable});
  return places;
}

}  // namespace md::generate_spec
