#pragma once
// Running work on the GTK thread from any thread.
#include <functional>

namespace md::shell::gtk {

// Queues `task` for the GTK main loop; never blocks and never runs it inline.
void post_to_main_thread(std::function<void()> task);
bool on_main_thread();
void remember_main_thread();

}  // namespace md::shell::gtk
