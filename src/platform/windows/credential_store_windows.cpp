// The Credential Manager: one generic credential per secret, named "<app identifier>:<key>", its
// blob the value's UTF-8 bytes, kept for this user on this machine.
#include <windows.h>
#include <wincred.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/credential_store.h"
#include "platform/windows/win32.h"

namespace md::platform {
namespace {

// Windows 7 and later keep 5 * 512 bytes; MinGW's header still says 512.
constexpr size_t kMaxBlobBytes = 5 * 512;

// The same refusal text as the Secret Service back end: the page falls back to memory on it.
Failure store_failure(DWORD code) {
  return fail("No protected credential store is available: " + win32::error_text(code));
}

// Writing and deleting both build the name here, so they address the same credential; the listing
// filter and the prefix cut in credentials_get_all rely on the same "app:" form.
Result<std::wstring> target_name(const std::string& app, const std::string& key) {
  return win32::to_wide(app + ":" + key);
}

// The application's credentials, freed when the list goes.
class CredentialList {
 public:
  // CredEnumerateW returns the pointer array and the credentials in one block, so a single
  // CredFree releases them all. References from operator[] are valid only while the list lives.
  ~CredentialList() {
    if (items_) ::CredFree(items_);
  }
  static Result<CredentialList> of(const std::string& app) {
    // The trailing asterisk makes the filter match every target name that starts with "app:".
    auto filter = win32::to_wide(app + ":*");
    if (!filter) return filter.failure();
    CredentialList list;
    if (!::CredEnumerateW(filter->c_str(), 0, &list.count_, &list.items_)) {
      DWORD code = ::GetLastError();
      // Having no matching credential is reported as an error by the system, but here it is an
      // empty list.
      if (code != ERROR_NOT_FOUND) return store_failure(code);
      list.count_ = 0;
      list.items_ = nullptr;
    }
    return list;
  }
  // The source is emptied because its destructor still runs; otherwise both objects would free the
  // same block.
  CredentialList(CredentialList&& other) noexcept : count_(other.count_), items_(other.items_) {
    other.count_ = 0;
    other.items_ = nullptr;
  }
  CredentialList(const CredentialList&) = delete;
  CredentialList& operator=(const CredentialList&) = delete;
  CredentialList& operator=(CredentialList&&) = delete;

  DWORD size() const { return count_; }
  const CREDENTIALW& operator[](DWORD i) const { return *items_[i]; }

 private:
  CredentialList() = default;
  DWORD count_ = 0;
  PCREDENTIALW* items_ = nullptr;
};

}  // namespace

Result<std::map<std::string, std::string>> credentials_get_all(const std::string& app) {
  auto list = CredentialList::of(app);
  if (!list) return list.failure();
  // Length of the app name and the colon: for app "notes" it is 6, so "notes:token" gives the key
  // "token".
  const size_t prefix = app.size() + 1;
  std::map<std::string, std::string> out;
  for (DWORD i = 0; i < list->size(); ++i) {
    const CREDENTIALW& item = (*list)[i];
    // The filter looks at names only, so credentials of other types can be in the list and are
    // passed over.
    if (item.Type != CRED_TYPE_GENERIC || !item.TargetName) continue;
    std::string name = win32::from_wide(item.TargetName);
    if (name.size() < prefix) continue;
    const char* blob = reinterpret_cast<const char*>(item.CredentialBlob);
    // The blob has no terminating zero, so its length must come from CredentialBlobSize; a null
    // blob reads as an empty value.
    out[name.substr(prefix)] = blob ? std::string(blob, item.CredentialBlobSize) : std::string();
  }
  return out;
}

Result<void> credentials_set(const std::string& app, const std::string& key, const std::string& value) {
  // Checked before anything is written, so an oversized value leaves a stored one as it was. The
  // limit counts bytes, not characters: 2560 pass, 2561 fail.
  if (value.size() > kMaxBlobBytes) {
    return fail("The secret '" + key + "' is longer than the Credential Manager keeps (" +
                std::to_string(kMaxBlobBytes) + " bytes)");
  }
  auto target = target_name(app, key);
  if (!target) return target.failure();
  auto user = win32::to_wide(key);
  if (!user) return user.failure();
  // The structure wants a pointer to writable bytes, so the value is copied; this copy is wiped
  // after the write, whether it succeeded or not.
  std::vector<BYTE> blob(value.begin(), value.end());
  CREDENTIALW credential{};
  credential.Type = CRED_TYPE_GENERIC;
  // The structure only borrows these buffers, so `target`, `user` and `blob` must stay alive and
  // unchanged until CredWriteW returns.
  credential.TargetName = target->data();
  credential.UserName = user->data();
  credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
  credential.CredentialBlob = blob.empty() ? nullptr : blob.data();
  credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
  // A credential with the same target name and type is overwritten, so setting a key again
  // replaces its value.
  BOOL stored = ::CredWriteW(&credential, 0);
  // Read right after the write, before another call can change the thread's last error.
  DWORD code = stored ? 0 : ::GetLastError();
  ::SecureZeroMemory(blob.data(), blob.size());
  if (!stored) return store_failure(code);
  return {};
}

Result<void> credentials_delete(const std::string& app, const std::string& key) {
  auto target = target_name(app, key);
  if (!target) return target.failure();
  if (!::CredDeleteW(target->c_str(), CRED_TYPE_GENERIC, 0)) {
    DWORD code = ::GetLastError();
    // Deleting a key that is not stored counts as success, so the call can be repeated.
    if (code != ERROR_NOT_FOUND) return store_failure(code);
  }
  return {};
}

Result<void> credentials_clear(const std::string& app) {
  auto list = CredentialList::of(app);
  if (!list) return list.failure();
  // The list is a snapshot in its own memory, so deleting credentials does not disturb the loop.
  for (DWORD i = 0; i < list->size(); ++i) {
    const CREDENTIALW& item = (*list)[i];
    if (item.Type != CRED_TYPE_GENERIC || !item.TargetName) continue;
    if (!::CredDeleteW(item.TargetName, CRED_TYPE_GENERIC, 0)) {
      DWORD code = ::GetLastError();
      // An entry that vanished since the listing is ignored. Any other error ends the loop,
      // leaving the earlier entries deleted and the later ones in place.
      if (code != ERROR_NOT_FOUND) return store_failure(code);
    }
  }
  return {};
}

}  // namespace md::platform
