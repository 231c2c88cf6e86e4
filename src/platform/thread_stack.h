#pragma once
// Running a function on a new thread with a chosen stack size, and waiting for it.
#include <cstddef>
#include <functional>

#include "util/result.h"

namespace md::platform {

// Fails with the system's error text when the thread cannot be created.
Result<void> run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> body);

}  // namespace md::platform
