#include "generate_spec/env_example.h"

#include <cctype>

#include "generate_spec/identifier_forms.h"
#include "generate_spec/operation_groups.h"
#include "generate_spec/text_lines.h"

namespace md::generate_spec {
namespace {

void add_auth_block(TextLines& out, const std::string& auth) {
  if (auth == "api-key") {
    out.add("# Authentication - API Key");
    out.add("API_KEY=your_api_key_here");
  } else if (auth == "bearer") {
    out.add("# Authentication - Bearer Token");
    out.add("API_BEARER_TOKEN=your_bearer_token_here");
  } else if (auth == "oauth2") {
    out.add("# OAuth 2.0 Configuration");
    out.add("OAUTH_CLIENT_ID=your_client_id");
    out.add("OAUTH_CLIENT_SECRET=your_client_secret");
    out.add("OAUTH_TOKEN_URL=https://auth.example.com/token");
  }
}

// Whether the URL begins with a scheme and "//" (as the tools' requests need).
bool absolute_url(const std::string& url) {
  const std::size_t colon = url.find("://");
  if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0]))) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

}  // namespace

std::string render_env_example(const GenerationConfig& config) {
  const std::string& base_url = config.spec.base_url;
  TextLines out;
  out.add("# API Configuration");
  if (!absolute_url(base_url)) {
    out.add("# The API document gives its server only as \"" + base_url +
            "\": set each *_BASE_URL below to the API's full URL.");
  }
  out.add("API_BASE_URL=" + base_url);
  for (const OperationGroup& group : selected_operation_groups(config)) {
    out.add(environment_prefix(group.name) + "_BASE_URL=" + base_url);
  }
  out.add("");
  add_auth_block(out, config.features.auth);
  out.add("");
  out.add("# Server Configuration");
  out.add("PORT=3000");
  return out.take();
}

}  // namespace md::generate_spec
