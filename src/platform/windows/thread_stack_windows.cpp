#include <process.h>

#include <cerrno>
#include <cstring>

#include "platform/thread_stack.h"
#include "win32.h"

namespace md::platform {
namespace {

unsigned __stdcall trampoline(void* arg) {
  (*static_cast<std::function<void()>*>(arg))();
  return 0;
}

}  // namespace

Result<void> run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> body) {
  // The C runtime's thread start, so that the body may use the runtime freely.
  auto handle = _beginthreadex(nullptr, static_cast<unsigned>(stack_bytes), trampoline, &body,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (handle == 0) return fail(std::strerror(errno));
  win32::Handle thread(reinterpret_cast<HANDLE>(handle));
  ::WaitForSingleObject(thread.get(), INFINITE);
  return {};
}

}  // namespace md::platform
