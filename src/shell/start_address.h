#pragma once
// Where a window opens, and what address a load of the application's page gets: in the strict
// content-security mode, when that is the stored one, every page loads with "csp=strict".
#include <string>
#include <string_view>

#include "util/result.h"

namespace md::shell {

// `address` as it is unless `stored_mode` is "strict" and its query lacks "csp=strict"; then the
// query gets "csp=strict" (any other `csp` parameter goes, other parameters and a fragment stay),
// so that the page puts its strict policy in force as it loads. Any other mode, or a failed read,
// changes nothing.
std::string strict_page_address(std::string_view address, const Result<std::string>& stored_mode);

// `origin` "/" `start_page`, through strict_page_address.
std::string window_start_address(std::string_view origin, std::string_view start_page,
                                 const Result<std::string>& stored_mode);

}  // namespace md::shell
