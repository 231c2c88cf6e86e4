#pragma once
// Reading a deep link: the URL's query, and its application/x-www-form-urlencoded pairs.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "util/result.h"

namespace md {

// The query of an absolute URL (without its fragment; empty when it has none), following the
// URL standard's parsing of a non-special scheme. Fails with the parser's reason.
Result<std::string> url_query(const std::string& url);

// Pairs in query order: "&"-separated, empty pieces skipped, split at the first "=", "+" read as
// a blank before percent escapes are decoded, invalid UTF-8 replaced.
std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(const std::string& query);

// The pairs as a map in which a repeated name keeps its last value.
std::map<std::string, std::string> query_values(const std::string& query);

}  // namespace md
