/*
 * Keeps the application's own scheme out of sub-frames, whatever the letter case of the address.
 */
#include "shell/permissions/frame_documents.h"

#include "util/text.h"

namespace md::shell::permissions {

bool frame_may_show(std::string_view document_url, bool top_frame) {
  if (top_frame) return true;
  // Sixteen characters are enough for the fifteen of the prefix, so a long address is not lowered
  // whole.
  return !starts_with(ascii_lower(document_url.substr(0, 16)), "marrowdesk-app:");
}

}  // namespace md::shell::permissions
