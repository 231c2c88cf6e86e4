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

  // The place that the operation's own requirement names (the importer gives an operation
  // without one the document's). An operation that requires no authentication gets none, where
  // the document names any; one that requires another kind, and every operation of a document
  // silent on authentication, gets the default place.
  std::optional<ApiKeyPlace> of(const ParsedApi& api) const;

 private:
  bool speaks_of_auth_;
  ApiKeyPlace default_;  // the document's only API-key scheme, else an "X-API-Key" header
};

}  // namespace md::generate_spec
