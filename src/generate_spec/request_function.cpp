/*
 * Writes the TypeScript `makeRequest` of a tools file, with only the parts that the group's
 * operations call for. request_needs scans the operations into flags, and add_request_function
 * turns the flags into helpers, signature, base URL, query, headers, credentials, fetch and reply
 * handling, in that order. The written statements build on one another: `url`, `headers` and
 * `cookies` must exist before keys are placed, and the Cookie header comes after everything that
 * adds to `cookies`.
 */
#include "generate_spec/request_function.h"

#include <vector>

#include "generate_spec/request_body.h"
#include "generate_spec/request_helpers.h"
#include "generate_spec/value_forms.h"

namespace md::generate_spec {
namespace {

// The parameters' headers over the template's own, and their cookies collected.
void add_parameter_headers(TextLines& out, const RequestNeeds& needs) {
  // Runs before the credentials are written, so that the key placement can see which headers and
  // cookies the caller gave.
  out.add("  if (headerParams) {");
  out.add("    Object.entries(headerParams).forEach(([key, value]) => {");
  out.add("      if (value !== undefined) setHeader(headers, key, String(value));");
  out.add("    });");
  out.add("  }");
  out.add("  const cookies: string[] = [];");
  out.add("  if (cookieParams) {");
  out.add("    Object.entries(cookieParams).forEach(([key, value]) => {");
  // A CookiePairs value carries finished text, so it goes in without the key and without encoding.
  // The class is named only under this flag, which is also what writes its helper into the file.
  if (needs.cookie_pairs) {
    out.add("      if (value instanceof CookiePairs) cookies.push(value.text);");
    out.add("      else if (value !== undefined) cookies.push(key + '=' + encodeURIComponent(String(value)));");
  } else {
    out.add("      if (value !== undefined) cookies.push(key + '=' + encodeURIComponent(String(value)));");
  }
  out.add("    });");
  out.add("  }");
  out.add("  ");
}

// The key `key` of the place `apiKey`, unless the caller gave that parameter.
void add_key_placement(TextLines& out) {
  // Query and cookie names are matched exactly, header names without regard to case. The "="
  // belongs to the cookie test: for a key named "sid", a given "sid2=x" does not count as "sid".
  out.add("    if (apiKey.in === 'query') {");
  out.add("      if (!url.searchParams.has(apiKey.name)) url.searchParams.set(apiKey.name, key);");
  out.add("    } else if (apiKey.in === 'cookie') {");
  out.add("      const name = apiKey.name + '=';");
  out.add("      const given = cookies.some((cookie) => cookie.startsWith(name));");
  out.add("      if (!given) cookies.push(name + encodeURIComponent(key));");
  out.add("    } else if (!Object.keys(headers).some((name) => name.toLowerCase() === apiKey.name.toLowerCase()))"
          " {");
  out.add("      headers[apiKey.name] = key;");
  out.add("    }");
}

// Each key goes where the operation's scheme says, from its own variable in a list; a token that
// the requirement names beside them goes as a bearer credential.
void add_api_keys(TextLines& out, const RequestNeeds& needs) {
  // A place whose variable is unset or empty is passed over and the request still goes out. Both
  // branches open one block, the loop or the `if`, which the single closing brace at the end ends.
  if (needs.key_list) {
    out.add("  for (const apiKey of apiKeys ?? []) {");
    out.add("    const key = process.env[apiKey.env];");
    out.add("    if (!key) continue;");
    // Must come before the general placement, whose last branch takes every place other than query
    // and cookie for a header and would write the bare token under the place's name.
    if (needs.bearer_place) {
      out.add("    if (apiKey.in === 'bearer') {");
      out.add("      setHeader(headers, 'Authorization', `Bearer ${key}`);");
      out.add("      continue;");
      out.add("    }");
    }
  } else {
    out.add("  const key = process.env.API_KEY;");
    out.add("  if (apiKey && key) {");
  }
  add_key_placement(out);
  out.add("  }");
}

// The shared bearer token is set before the keys, so a key placed in the Authorization header
// finds it taken and leaves it. Without `merged` there is no setHeader in the file and no header
// parameter to clash with, so a plain assignment does.
void add_auth(TextLines& out, const RequestNeeds& needs, const GenerationConfig& config) {
  if (config.features.auth == "bearer") {
    out.add("  if (process.env.API_BEARER_TOKEN) {");
    out.add(needs.merged ? "    setHeader(headers, 'Authorization', `Bearer ${process.env.API_BEARER_TOKEN}`);"
                         : "    headers['Authorization'] = `Bearer ${process.env.API_BEARER_TOKEN}`;");
    out.add("  }");
  }
  if (needs.api_keys) add_api_keys(out, needs);
}

// Whether the request will carry a credential, which a placeholder host never gets.
std::string credential_test(const RequestNeeds& needs, const GenerationConfig& config) {
  // Tests the same variables that add_auth reads, so the two must change together. With "bearer"
  // and a key list the result is the token test, "||" and the list test; with no authentication it
  // is the literal "false".
  std::string keys = "false";
  if (needs.key_list) {
    keys = "(apiKeys ?? []).some((place) => Boolean(process.env[place.env]))";
  } else if (needs.api_keys) {
    keys = "apiKey !== undefined && Boolean(process.env.API_KEY)";
  }
  if (config.features.auth != "bearer") return keys;
  return needs.api_keys ? "Boolean(process.env.API_BEARER_TOKEN) || " + keys : "Boolean(process.env.API_BEARER_TOKEN)";
}

// The key argument is written for own servers even when no key is used, so that `server` stays the
// eighth argument whatever the authentication.
void add_signature(TextLines& out, const RequestNeeds& needs) {
  std::vector<std::string> params{"method: string", "path: string", "params?: Record<string, unknown>",
                                  "body?: unknown"};
  if (needs.merged) {
    params.push_back("headerParams?: Record<string, unknown>");
    params.push_back("cookieParams?: Record<string, unknown>");
    if (needs.key_list) {
      params.push_back("apiKeys?: Array<{ in: string; name: string; env: string }>");
    } else if (needs.api_keys || needs.own_servers) {
      params.push_back("apiKey?: { in: string; name: string }");
    }
    if (needs.own_servers) params.push_back("server?: Server");
  }
  out.add("async function makeRequest(");
  for (std::size_t i = 0; i < params.size(); ++i) out.add("  " + params[i] + (i + 1 < params.size() ? "," : ""));
  out.add("): Promise<unknown> {");
}

// The base URL of the request: BASE_URL, or the operation's own server or the group's with its
// variables filled in; answers the expression.
std::string add_base(TextLines& out, const RequestNeeds& needs, const GenerationConfig& config) {
  // Own servers always set `server_records` too, so this early answer never skips one.
  if (!needs.server_records) return "BASE_URL";
  out.add("  const credential = " + credential_test(needs, config) + ";");
  if (!needs.own_servers) {
    out.add("  const base = serverUrl(BASE_SERVER, credential);");
    return "base";
  }
  out.add("  // The operation's own server; a relative one stands on the group's address.");
  out.add("  const own = server === undefined ? undefined : serverUrl(server, credential);");
  // A server such as "/v2" fails the scheme test and is resolved against the group's address,
  // where it replaces the whole path.
  out.add("  const base = own !== undefined && /^[a-z][a-z0-9+.-]*:/i.test(own) ? own");
  out.add("    : own !== undefined ? new URL(own, serverUrl(BASE_SERVER, credential)).href");
  out.add("    : serverUrl(BASE_SERVER, credential);");
  return "base";
}

}  // namespace

// Flags only go from false to true during the scan, so one operation that needs a feature turns it
// on for the group's whole function, and the order of operations does not matter.
RequestNeeds request_needs(const OperationGroup& group, const GenerationConfig& config,
                           const ProjectEnvironment& environment) {
  RequestNeeds needs;
  needs.api_keys = config.features.auth == "api-key";
  needs.server_records = !environment.servers.base_variables().empty();
  for (const GroupedOperation& op : group.operations) {
    if (environment.servers.own(op.api)) needs.own_servers = needs.server_records = needs.merged = true;
    const std::vector<ApiKeyPlace> places = environment.keys.credentials(op.api, config.features.auth);
    if (!places.empty()) needs.api_keys = true;
    // The single `apiKey` argument has no variable name of its own, so it serves just one key in
    // the default variable. Two keys, or one key in another variable, need the list.
    if (places.size() > 1 || (places.size() == 1 && places.front().env != kApiKeyVariable)) needs.key_list = true;
    for (const ApiKeyPlace& place : places) needs.bearer_place = needs.bearer_place || place.in == "bearer";
    const BodyShape body = body_shape(op.api);
    // A JSON body with its own media type, such as application/merge-patch+json, is built as a
    // Blob, so it needs the encoded-body handling as forms do.
    if (body.kind != BodyKind::none && (body.kind != BodyKind::json || !body.media_type.empty())) needs.merged = true;
    for (const ApiParameter& p : op.api.parameters) {
      if (p.in == "header" || p.in == "cookie") needs.merged = true;
      if (p.in == "path") needs.path_values = true;
      if (p.in == "query" && p.allow_reserved) needs.reserved_query = true;
      if ((p.in == "query" || p.in == "formData") && value_form(p).spread == ValueSpread::deep_object) {
        needs.deep_pairs = true;
      }
      if (written_in_style(p)) {
        needs.styled = true;
        if (p.in == "cookie") needs.cookie_pairs = true;
      }
    }
  }
  // Done after the loop, since an operation's credentials may have turned `api_keys` on. The key
  // placement uses `cookies`, which is declared only in the merged form.
  if (needs.api_keys) needs.merged = true;
  return needs;
}

// The base URL keeps its own path: it is joined to the operation's path with one slash. A request
// with no body has no Content-Type. An empty reply (204) is no JSON and answers null. A query that
// the tool wrote itself, where one of the group's keeps reserved characters, goes as written.
void add_request_function(TextLines& out, const RequestNeeds& needs, const GenerationConfig& config,
                          const FileServers& servers) {
  if (needs.merged) add_header_setter(out);
  if (needs.path_values) add_path_segment(out);
  // The same condition guards the sendAsWritten calls further down, so the helper exists wherever
  // it is called.
  if (needs.path_values || needs.reserved_query) add_send_as_written(out, needs.reserved_query);
  if (needs.reserved_query) add_reserved_query(out);
  if (needs.styled) add_style_value(out);
  if (needs.cookie_pairs) add_cookie_pairs(out);
  if (needs.deep_pairs) add_deep_pairs(out);
  if (needs.server_records) add_server_records(out, servers);
  add_signature(out, needs);
  const std::string base = add_base(out, needs, config);
  // Joined as text because resolving "/pets" against a base that ends in "/v1" would drop the
  // "/v1"; here "/v1/" and "/pets" give "/v1/pets".
  const std::string joined = base + ".replace(/\\/+$/, '') + '/' + ";
  if (needs.reserved_query) {
    // "/pets?q=a,b" splits into the route "/pets" and the written query "q=a,b"; without a "?" the
    // written query is empty.
    out.add("  const at = path.indexOf('?');");
    out.add("  const route = at < 0 ? path : path.slice(0, at);");
    out.add("  const written = at < 0 ? '' : path.slice(at + 1);");
    out.add("  const target = " + joined + "route.replace(/^\\/+/, '');");
    out.add("  const url = new URL(target);");
  } else if (needs.path_values) {
    out.add("  const target = " + joined + "path.replace(/^\\/+/, '');");
    out.add("  const url = new URL(target);");
  } else {
    out.add("  const url = new URL(" + joined + "path.replace(/^\\/+/, ''));");
  }
  out.add("  ");
  out.add("  if (params) {");
  out.add("    Object.entries(params).forEach(([key, value]) => {");
  out.add("      if (value !== undefined) {");
  out.add("        url.searchParams.append(key, String(value));");
  out.add("      }");
  out.add("    });");
  out.add("  }");
  out.add("  ");
  std::string body;
  if (needs.merged) {
    out.add("  // A form, a file or a text brings its own content type; a JSON value goes as application/json.");
    // For these three kinds fetch works out the Content-Type itself. Setting one here would lose
    // the boundary that a multipart body needs.
    out.add("  const encoded = body instanceof URLSearchParams || body instanceof FormData || body instanceof Blob;");
    out.add("  const headers: Record<string, string> =");
    out.add("    body === undefined || encoded ? {} : { 'Content-Type': 'application/json' };");
    add_parameter_headers(out, needs);
    body = "encoded ? (body as URLSearchParams | FormData | Blob)"
           " : body !== undefined ? JSON.stringify(body) : undefined";
  } else {
    // Without `merged` the body can only be plain JSON or absent, so there is no encoded form to
    // test for.
    out.add("  const headers: Record<string, string> =");
    out.add("    body === undefined ? {} : { 'Content-Type': 'application/json' };");
    out.add("  ");
    body = "body !== undefined ? JSON.stringify(body) : undefined";
  }
  add_auth(out, needs, config);
  // Placed after add_auth because a cookie key joins the same list; all cookies share one header.
  if (needs.merged) out.add("  if (cookies.length > 0) setHeader(headers, 'Cookie', cookies.join('; '));");
  out.add("  ");
  if (needs.path_values || needs.reserved_query) {
    out.add("  const init = {");
    out.add("    method,");
    out.add("    headers,");
    out.add("    body: " + body + ",");
    out.add("  };");
    if (needs.reserved_query) {
      // Empty parts are dropped so that no stray "&" appears: "q=a,b" and "?page=2" give
      // "q=a,b&page=2".
      out.add("  const query = [written, url.search.slice(1)].filter((part) => part !== '').join('&');");
      out.add("  const response = DOT_SEGMENT.test(route) || written !== ''");
      out.add("    ? await sendAsWritten(target, url, init, query)");
    } else {
      // An ordinary path takes plain fetch; one with dot segments is sent from `target`, as `url`
      // has already lost them.
      out.add("  const response = DOT_SEGMENT.test(path)");
      out.add("    ? await sendAsWritten(target, url, init)");
    }
    out.add("    : await fetch(url.toString(), init);");
  } else {
    out.add("  const response = await fetch(url.toString(), {");
    out.add("    method,");
    out.add("    headers,");
    out.add("    body: " + body + ",");
    out.add("  });");
  }
  out.add("  ");
  // fetch also resolves for replies such as 404, so the status has to be checked by hand.
  out.add("  if (!response.ok) {");
  out.add("    throw new Error(`HTTP ${response.status}: ${response.statusText}`);");
  out.add("  }");
  out.add("  ");
  // Read as text first, since response.json() would throw on an empty reply.
  out.add("  const text = await response.text();");
  out.add("  return text.trim() ? JSON.parse(text) : null;");
  out.add("}");
  out.add("");
}

}  // namespace md::generate_spec
