#pragma once
// The request function at the top of a tools file, `makeRequest`, with the helpers its tools use
// and the authentication that the features choose.
#include "generate_spec/generation_model.h"
#include "generate_spec/operation_groups.h"
#include "generate_spec/project_environment.h"
#include "generate_spec/server_lines.h"
#include "generate_spec/text_lines.h"

namespace md::generate_spec {

// What the group's requests carry beyond a query and a JSON body, each written into the file
// only where one of its tools needs it.
struct RequestNeeds {
  // Header or cookie parameters, a body other than application/json, or an API key: the request
  // function takes header and cookie records and encoded bodies.
  bool merged = false;
  bool path_values = false;   // path parameters: pathSegment, and paths that keep "." and ".."
  bool styled = false;        // values written in their style: styleValue
  bool cookie_pairs = false;  // styled cookies: CookiePairs
  bool deep_pairs = false;    // deepObject query values or form fields: deepPairs
  // "api-key", or keys beside "bearer": the operation's key place as an argument.
  bool api_keys = false;
  // Keys read from variables of their own, or several at once: a list of places as the argument.
  bool key_list = false;
  bool bearer_place = false;  // a token beside "api-key" keys: a place "bearer" in the list
  bool own_servers = false;     // operations with servers of their own: the server as the last argument
  bool server_records = false;  // own servers or variables of the group's server: Server records
  bool reserved_query = false;  // query values that keep reserved characters: the query as written
};

RequestNeeds request_needs(const OperationGroup& group, const GenerationConfig& config,
                           const ProjectEnvironment& environment);

void add_request_function(TextLines& out, const RequestNeeds& needs, const GenerationConfig& config,
                          const FileServers& servers);

}  // namespace md::generate_spec
