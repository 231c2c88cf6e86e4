/*
 * Opens folders, terminals and URLs through the Windows desktop. The first two start a detached
 * process, while a URL goes to ShellExecuteW on the calling thread with COM set up around that one
 * call. Each reports failure through its Result.
 */
#include <objbase.h>
#include <shellapi.h>

#include "platform/desktop_open.h"
#include "platform/desktop_start.h"
#include "util/text.h"
#include "platform/folders.h"
#include "win32.h"

namespace md::platform {

Result<void> open_folder_in_file_manager(const std::string& path) { return start_detached("explorer", {path}); }

Result<void> open_terminal_in(const std::string& folder) {
  std::filesystem::path where = path_from_text(folder);
  std::error_code ec;
  // With the error_code overload a path that cannot be examined gives false instead of throwing,
  // so it fails here too.
  if (!std::filesystem::is_directory(where, ec)) return fail("Not a folder: " + quoted_excerpt(folder));
  // The folder is only the working folder of the process; the new window inherits it.
  return start_detached("cmd", {"/c", "start", "cmd"}, where);
}

Result<void> open_url_with_system_handler(const std::string& url) {
  auto wide = win32::to_wide(url);
  if (!wide) return wide.failure();
  HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  ::SetLastError(ERROR_SUCCESS);
  auto code = reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, L"open", wide->c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // Read before CoUninitialize, which may overwrite the thread's last error.
  DWORD error = ::GetLastError();
  // Each successful CoInitializeEx, S_FALSE included, needs its own CoUninitialize; a failed one
  // must not be balanced.
  if (SUCCEEDED(com)) ::CoUninitialize();
  if (code > 32) return {};
  return fail(win32::error_text(error != ERROR_SUCCESS ? error : static_cast<DWORD>(code)));
}

}  // namespace md::platform
