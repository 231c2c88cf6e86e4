#pragma once
// Where a window opens: its start page in the application's origin, in the strict
// content-security mode when that is the stored one.
#include <string>
#include <string_view>

#include "util/result.h"

namespace md::shell {

// `origin` "/" `start_page`. When `stored_mode` is "strict", the query gets "csp=strict" (any
// other `csp` parameter goes, other parameters and a fragment stay), so that the page puts its
// strict policy in force from the first load. Any other mode, or a failed read, changes nothing.
std::string window_start_address(std::string_view origin, std::string_view start_page,
                                 const Result<std::string>& stored_mode);

}  // namespace md::shell
