/*
 * Wraps each task in a one-shot GLib source, which the main loop runs once and then frees.
 */
#include "shell/gtk/main_thread.h"

#include <glib.h>

#include <thread>

namespace md::shell::gtk {
namespace {

std::thread::id g_main_thread;

gboolean run_task(gpointer data) {
  auto* task = static_cast<std::function<void()>*>(data);
  (*task)();
  delete task;
  return G_SOURCE_REMOVE;
}

}  // namespace

void remember_main_thread() { g_main_thread = std::this_thread::get_id(); }
bool on_main_thread() { return std::this_thread::get_id() == g_main_thread; }

void post_to_main_thread(std::function<void()> task) {
  // Default priority instead of idle, so redraws and other idle work don't hold tasks back.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_task, new std::function<void()>(std::move(task)), nullptr);
}

}  // namespace md::shell::gtk
