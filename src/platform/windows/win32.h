#pragma once
// Win32 helpers of the Windows implementation: UTF-8 and UTF-16 text, error texts, owned handles.
#include <windows.h>

#include <string>
#include <string_view>
#include <utility>

#include "util/result.h"

namespace md::platform::win32 {

// UTF-8 to UTF-16; fails on text that is not valid UTF-8.
Result<std::wstring> to_wide(std::string_view text);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string from_wide(std::wstring_view text);

// The system's description of an error code, without the trailing line break.
std::string error_text(DWORD code);
inline Failure last_error() { return fail(error_text(::GetLastError())); }

// A handle closed when the owner goes.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  Handle(Handle&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      reset();
      h_ = std::exchange(other.h_, nullptr);
    }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }

  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  HANDLE release() { return std::exchange(h_, nullptr); }
  void reset() {
    if (h_) ::CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_ = nullptr;
};

// Folders of the running system, as UTF-16.
std::wstring system_folder();
std::wstring windows_folder();
std::wstring executable_folder();

}  // namespace md::platform::win32
