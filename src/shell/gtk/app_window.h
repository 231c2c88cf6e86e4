#pragma once
// One window with its web view. The shell::Window methods may be called from any thread; they
// queue their work for the GTK thread. Scripts wait until the application's page has loaded.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app_config.h"
#include "shell/gtk/channel_scripts.h"
#include "shell/app_handle.h"
#include "shell/held_answers.h"
#include "shell/listeners.h"
#include "shell/window_theme.h"

namespace md::shell::gtk {

class ShellApp;

class AppWindow : public Window, public std::enable_shared_from_this<AppWindow> {
 public:
  AppWindow(ShellApp& app, WindowConfig config);
  // Main thread: builds the GTK window and its web view, painted in `background` until the page
  // paints, and loads the start page.
  void build(WebKitWebContext* context, bool automation, RgbColour background);

  std::string label() const override { return config_.label; }
  Result<void> focus() override;
  Result<void> show() override;
  Result<void> unminimize() override;
  Result<void> eval_script(const std::string& script) override;
  Result<void> emit(const std::string& event, const std::string& payload_json) override;

  // Main thread.
  void run_in_page(std::string script);
  // Settles the page's call `call_id` with `text` (an answer's JSON text, or a failure's text) and
  // the answer's size as the backend wrote it. A large one is held until the page fetches it
  // (`take_held_answer`).
  void settle_in_page(std::string call_id, bool ok, std::string text, AnswerSize size = {});
  // The held answer at the path `path` of the application's scheme, let go once taken.
  std::optional<std::string> take_held_answer(std::string_view path);
  WebKitWebView* web_view() const { return view_; }
  GtkWindow* gtk_window() const { return window_; }
  bool page_ready() const { return page_ready_; }
  // The page's registered listeners; a new page starts with none.
  PageListeners& page_listeners() { return page_listeners_; }

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);
  static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self);
  void install_channel(WebKitUserContentManager* manager);
  void flush_scripts();
  // Loads the start page again once the current signal has returned.
  void return_to_app();
  // Runs `task` on the GTK thread while the window exists.
  void on_gtk_thread(std::function<void(AppWindow&)> task);

  ShellApp& app_;
  WindowConfig config_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  bool page_ready_ = false;
  bool committed_a_page_ = false;  // a later commit replaces a page
  std::atomic<bool> destroyed_{false};
  // What waits for the page to load, in order.
  std::vector<std::function<void(AppWindow&)>> queued_;
  PageListeners page_listeners_;
  HeldAnswers held_answers_;
};

}  // namespace md::shell::gtk
