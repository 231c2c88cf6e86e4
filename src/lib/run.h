#pragma once

namespace md {

// Assembles the application on the desktop shell and runs it. Does not return.
[[noreturn]] void run(int argc, char** argv);

}  // namespace md
