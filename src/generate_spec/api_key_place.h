#pragma once
// Where each operation's API key goes when the user chose "api-key".
#include <optional>
#include <string>

#include "generate_spec/generation_model.h"

namespace md::generate_spec {

struct ApiKeyPlace {
  std::string name;
  std::string in;  // "header", "query" or "cookie"
};

class ApiKeyPlaces {
 public:
  explicit ApiKeyPlaces(const ParsedSpec& spec);

  // The place that the operation's own requirement names, else the document's (an operation
  // whose own is "none" keeps it). An operation that requires another kind or none gets no key,
  // nor does one without requirements where the document has some; every operation of a document
  // that requires nothing anywhere gets the default place.
  std::optional<ApiKeyPlace> of(const ParsedApi& api) const;

 private:
  bool speaks_of_auth_;
  ApiKeyPlace default_;  // the document's only API-key scheme, else an "X-API-Key" header
  std::optional<AuthConfig> global_auth_;
};

}  // namespace md::generate_spec
