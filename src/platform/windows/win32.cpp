/*
 * Converts text between UTF-8 and UTF-16, words Win32 error codes and finds the system, Windows
 * and executable folders. Both conversions call the system twice, first for the length and then
 * for the text. The folder functions share fill_text, which enlarges its buffer until the result
 * fits, and they give an empty string on failure.
 */
#include "win32.h"

#include <vector>

namespace md::platform::win32 {
namespace {

// Calls `fill(buffer, size)` (a Win32 function returning the length it wrote, or the size it
// needs when the buffer is too small) until the text fits.
template <class Fill>
std::wstring fill_text(Fill fill) {
  std::wstring buffer(MAX_PATH, L'\0');
  while (true) {
    UINT n = fill(buffer.data(), static_cast<UINT>(buffer.size()));
    if (n == 0) return {};
    // A complete result leaves out the null and is shorter than the buffer, so n equal to the size
    // counts as too small.
    if (n < buffer.size()) {
      buffer.resize(n);
      return buffer;
    }
    // Growth is at least double: from 260, an n of 300 gives 520, while an n of 600 gives 601.
    buffer.resize(buffer.size() * 2 > n ? buffer.size() * 2 : n + 1);
  }
}

}  // namespace

Result<std::wstring> to_wide(std::string_view text) {
  // MultiByteToWideChar fails on a length of zero, so without this empty text would be reported as
  // invalid.
  if (text.empty()) return std::wstring();
  int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return fail("Text is not valid UTF-8");
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string from_wide(std::wstring_view text) {
  if (text.empty()) return {};
  // With no flags set, an unpaired surrogate becomes U+FFFD instead of an error, so such text does
  // not convert back to the same name.
  int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::string error_text(DWORD code) {
  wchar_t* buffer = nullptr;
  DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // When the system has no message for the code, the text stays empty and the number is given
  // instead.
  std::wstring text(buffer ? buffer : L"", n);
  if (buffer) ::LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  if (text.empty()) return "Windows error " + std::to_string(code);
  return from_wide(text);
}

std::wstring system_folder() {
  return fill_text([](wchar_t* b, UINT n) { return ::GetSystemDirectoryW(b, n); });
}

std::wstring windows_folder() {
  return fill_text([](wchar_t* b, UINT n) { return ::GetWindowsDirectoryW(b, n); });
}

std::wstring executable_folder() {
  std::wstring path = fill_text([](wchar_t* b, UINT n) -> UINT {
    DWORD written = ::GetModuleFileNameW(nullptr, b, n);
    return written >= n ? n : written;  // a cut-off name asks for a larger buffer
  });
  auto slash = path.find_last_of(L"\\/");
  // The separator is dropped, so "C:\App\x.exe" gives "C:\App" and callers add their own before a
  // file name.
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

}  // namespace md::platform::win32
