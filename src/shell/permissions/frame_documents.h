#pragma once
// Which documents a frame of the window may show.
#include <string_view>

namespace md::shell::permissions {

// The application's pages (any address of its scheme) show only in the top frame: never inside a
// sub-frame such as a tool widget's, where they would be a look-alike of the studio.
bool frame_may_show(std::string_view document_url, bool top_frame);

}  // namespace md::shell::permissions
