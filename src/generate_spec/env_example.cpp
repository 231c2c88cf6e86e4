#include "generate_spec/env_example.h"

#include <cctype>
#include <set>

#include "generate_spec/api_key_usage.h"
#include "generate_spec/operation_groups.h"
#include "generate_spec/project_environment.h"
#include "generate_spec/text_lines.h"
#include "util/text.h"

namespace md::generate_spec {
namespace {

// Comment lines of at most 100 characters (but for a longer item): the lead, then the items
// joined by commas.
void add_listed(TextLines& out, const std::string& lead, const std::vector<std::string>& items) {
  std::string line = "# " + lead;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string item = items[i] + (i + 1 < items.size() ? "," : "");
    if (line.size() + 1 + item.size() > 100 && line.size() > 4) {
      out.add(line);
      line = "#  ";
    }
    line += " " + item;
  }
  out.add(line);
}

// Which tools send the credential variable, before its line: a key of its own names its scheme,
// and a credential that requirements name beside the chosen kind's says so.
void add_credential_line(TextLines& out, const KeyUsage& key, std::size_t tools, const std::string& choice) {
  const bool token = key.env == kBearerVariable;
  std::string lead = key.scheme ? "The key of the scheme \"" + *key.scheme + "\", sent" : "Sent";
  if (token) {
    lead = "The bearer token, sent beside their keys";
  } else if (choice == "bearer") {
    lead = (key.scheme ? lead : "An API key, sent") + " beside the bearer token";
  }
  if (key.tools.size() == tools) {
    out.add("# " + lead + " by every tool.");
  } else {
    add_listed(out, lead + " by " + usage_text(key, tools) + ":", key.tools);
  }
  out.add(key.env + (token ? "=your_bearer_token_here" : "=your_api_key_here"));
}

void add_auth_block(TextLines& out, const GenerationConfig& config, const std::vector<OperationGroup>& groups,
                    const ProjectEnvironment& environment) {
  const std::string& auth = config.features.auth;
  if (auth == "api-key" || auth == "bearer") {
    const ApiKeyUsage usage = api_key_usage(config, groups, environment);
    if (auth == "api-key") {
      out.add("# Authentication - API Key");
      if (usage.variables.empty()) {
        out.add("# Sent by no tool: the requirements of the selected operations name no API key.");
        out.add(std::string(kApiKeyVariable) + "=your_api_key_here");
      }
    } else {
      out.add("# Authentication - Bearer Token");
      out.add(std::string(kBearerVariable) + "=your_bearer_token_here");
    }
    for (const KeyUsage& key : usage.variables) add_credential_line(out, key, usage.tools, auth);
  } else if (auth == "oauth2") {
    out.add("# OAuth 2.0 Configuration");
    out.add("OAUTH_CLIENT_ID=your_client_id");
    out.add("OAUTH_CLIENT_SECRET=your_client_secret");
    out.add("OAUTH_TOKEN_URL=https://auth.example.com/token");
  }
}

// Whether a copy of this file would set the variable to a value that no credential may go to: an
// example of the scheme, host or port, or a scheme of plain http.
bool left_unset(const ServerVariablePlan& v) {
  return v.placeholder || (v.scheme && v.fallback && ascii_lower(*v.fallback) == "http");
}

// The own servers, each with the tools that go to it, and the variables of every server URL, one
// line each: a value that no credential may go to stays a comment, so that a copy of this file
// does not set it.
void add_servers(TextLines& out, const ProjectServers& servers) {
  if (!servers.own_servers().empty()) out.add("# Own servers of operations and paths, each read in place of its group's");
  std::vector<const ServerVariablePlan*> variables;
  std::set<std::string> listed;
  for (const ServerVariablePlan& v : servers.base_variables()) {
    if (listed.insert(v.env).second) variables.push_back(&v);
  }
  for (const ServerPlan& server : servers.own_servers()) {
    add_listed(out, "For", server.tools);
    out.add(server.env + "=" + server.url);
    for (const ServerVariablePlan& v : server.variables) {
      if (listed.insert(v.env).second) variables.push_back(&v);
    }
  }
  if (variables.empty()) return;
  out.add("# Variables of the server URLs above, each filling in its {name}");
  for (const ServerVariablePlan* v : variables) {
    std::string about = "{" + v->name + "}";
    if (v->description) about += ": " + *v->description;
    if (left_unset(*v)) {
      out.add("# " + about +
              (v->placeholder ? " (the API document's example: set yours before a credential goes to it)"
                              : " (the API document's plain http: no credential goes over it to a host other than"
                                " loopback until you set it)"));
      out.add("# " + v->env + "=" + v->fallback.value_or(""));
    } else {
      if (v->description || !v->fallback) out.add("# " + about + (v->fallback ? "" : " (no default: set it)"));
      out.add(v->env + "=" + v->fallback.value_or(""));
    }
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
  const std::vector<OperationGroup> groups = selected_operation_groups(config);
  const ProjectEnvironment environment(config, groups);
  const std::string& base_url = environment.servers.base_url();
  TextLines out;
  out.add("# API Configuration");
  if (!absolute_url(config.spec.base_url)) {
    out.add("# The API document gives its server only as \"" + config.spec.base_url +
            "\": set each *_BASE_URL below to the API's full URL.");
  }
  out.add("API_BASE_URL=" + base_url);
  for (const OperationGroup& group : groups) out.add(group.base_env + "=" + base_url);
  add_servers(out, environment.servers);
  out.add("");
  add_auth_block(out, config, groups, environment);
  out.add("");
  out.add("# Server Configuration");
  out.add("PORT=3000");
  return out.take();
}

}  // namespace md::generate_spec
