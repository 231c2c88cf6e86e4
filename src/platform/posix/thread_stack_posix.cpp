/*
 * Runs a function on a new thread with the requested stack size and blocks until it ends, which
 * lets the thread borrow the callable by address instead of owning a copy.
 */
#include <pthread.h>

#include <cstring>

#include "platform/thread_stack.h"

namespace md::platform {
namespace {

void* trampoline(void* arg) {
  (*static_cast<std::function<void()>*>(arg))();
  return nullptr;
}

}  // namespace

Result<void> run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> body) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // The pthread calls return their error number instead of setting errno; a refused size skips the
  // creation and is reported through the same rc.
  int rc = pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread;
  if (rc == 0) rc = pthread_create(&thread, &attr, trampoline, &body);
  pthread_attr_destroy(&attr);
  if (rc != 0) return fail(std::strerror(rc));
  // The thread uses `body` from this frame, so returning before the join would leave it a dangling
  // pointer.
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace md::platform
