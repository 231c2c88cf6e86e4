#pragma once
// Where each operation's API keys go when the user chose "api-key", and the variables they are
// read from; with either "api-key" or "bearer", the other credential that a requirement names
// beside the chosen one.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "generate_spec/generation_model.h"
#include "generate_spec/operation_groups.h"

namespace md::generate_spec {

inline constexpr const char* kApiKeyVariable = "API_KEY";
inline constexpr const char* kBearerVariable = "API_BEARER_TOKEN";

struct ApiKeyPlace {
  std::string name;
  std::string in;  // "header", "query" or "cookie"; "bearer" for the token in Authorization
  std::string env = kApiKeyVariable;
};

// A key variable of its own: the scheme it is read for.
struct KeyVariable {
  std::string env;
  std::string scheme;
};

class ApiKeyPlaces {
 public:
  // The groups' operations tell which schemes go together with others; a variable of its own
  // takes no name of `taken`.
  ApiKeyPlaces(const ParsedSpec& spec, const std::vector<OperationGroup>& groups,
               std::set<std::string> taken = {});

  // The places that the operation's own requirement names, else the document's (an operation
  // whose own is "none" keeps it). An operation that requires another kind or none gets no key,
  // nor does one without requirements where the document has some; every operation of a document
  // that requires nothing anywhere gets the default place. A requirement of several keys gives
  // them all.
  std::vector<ApiKeyPlace> of(const ParsedApi& api) const;

  // What the operation's request carries from the environment beyond the choice's own: with
  // "api-key" its keys (`of`) and, where its requirement names a bearer scheme beside them, the
  // token (a place "bearer"); with "bearer", whose token every request carries, the keys that its
  // requirement names beside a bearer scheme. Nothing for another choice.
  std::vector<ApiKeyPlace> credentials(const ParsedApi& api, const std::string& choice) const;

  // The schemes that go together with others, each read from a variable of its own, where any
  // operation names it (alone too); the others share API_KEY. In the order met.
  const std::vector<KeyVariable>& own_variables() const { return own_variables_; }

 private:
  std::string variable_of(const std::string& name, const std::string& in) const;

  bool speaks_of_auth_;
  ApiKeyPlace default_;  // the document's only API-key scheme, else an "X-API-Key" header
  std::optional<AuthConfig> global_auth_;
  std::map<std::string, SecurityScheme> schemes_;
  std::vector<KeyVariable> own_variables_;
  std::map<std::string, std::string> variable_of_scheme_;
};

}  // namespace md::generate_spec
