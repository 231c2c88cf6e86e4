#pragma once
// The small functions a tools file holds beside its request function, each written only where
// the file's tools use it.
#include "generate_spec/text_lines.h"

namespace md::generate_spec {

// setHeader: a header set in place of any of the same name in another case.
void add_header_setter(TextLines& out);

// pathSegment: a path value encoded as one segment, "." and ".." kept as values.
void add_path_segment(TextLines& out);

// styleValue: an array or object (or a label or matrix value) written in its parameter's style.
void add_style_value(TextLines& out);

// deepPairs: an object's or array's entries under bracketed names, nested ones in turn.
void add_deep_pairs(TextLines& out);

// CookiePairs: cookies already written in their parameter's style.
void add_cookie_pairs(TextLines& out);

// sendAsWritten: a request whose path holds "." or ".." as a value, sent without fetch, which
// would resolve them. With `written_query`, it also takes the query as the tool wrote it, which
// fetch would encode further.
void add_send_as_written(TextLines& out, bool written_query = false);

// ReservedQuery: query pairs whose reserved characters stay as they are.
void add_reserved_query(TextLines& out);

// Server and serverUrl: a server's URL with its variables from the environment, refused for a
// credential while a placeholder of its host is not set.
void add_server_url(TextLines& out);

}  // namespace md::generate_spec
