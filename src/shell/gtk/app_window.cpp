/*
 * Hosts one GTK window and its web view, keeps the view on the application's own pages and carries
 * scripts and answers into them. `build` sets up the window, the script channel and the signals;
 * from then on `page_ready_` decides whether a script runs at once or waits in `queued_` until the
 * load has finished. Page messages come in through `on_script_message`, and answers go back
 * through `settle_in_page`. The page state belongs to the GTK thread; `destroyed_` is atomic
 * because `eval_script` reads it on the caller's thread.
 */
#include "shell/gtk/app_window.h"

#include <cstdio>

#include "platform/desktop_open.h"
#include "shell/gtk/channel_scripts.h"
#include "shell/gtk/main_thread.h"
#include "shell/gtk/shell_app.h"
#include "shell/permissions/frame_documents.h"
#include "util/text.h"

namespace md::shell::gtk {
namespace {

const char* const kAppPages[] = {"marrowdesk-app://localhost/*", nullptr};

bool is_web_url(const std::string& url) {
  std::string lower = ascii_lower(url.substr(0, 8));
  return starts_with(lower, "http://") || starts_with(lower, "https://") || starts_with(lower, "mailto:");
}

// Links that would leave the application open in the system browser instead.
void open_outside(const std::string& url) {
  // Other schemes, such as "file:" or "data:", are dropped without a message.
  if (!is_web_url(url)) return;
  auto opened = platform::open_url_with_system_handler(url);
  if (!opened) std::fprintf(stderr, "Failed to open %s in the browser: %s\n", url.c_str(), opened.error().c_str());
}

}  // namespace

AppWindow::AppWindow(ShellApp& app, WindowConfig config) : app_(app), config_(std::move(config)) {}

void AppWindow::build(WebKitWebContext* context, bool automation, RgbColour background) {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, config_.title.c_str());
  gtk_window_set_default_size(window_, config_.width, config_.height);
  GdkGeometry geometry{};
  geometry.min_width = config_.min_width;
  geometry.min_height = config_.min_height;
  gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(window_, config_.resizable);
  if (config_.centered) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);

  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  // The scripts must be in the manager before the first load, or the first page would start
  // without its channel.
  install_channel(manager);
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", manager,
                                       "is-controlled-by-automation", automation, nullptr));
  g_object_unref(manager);
  // GDK wants channels from 0 to 1, so 51 becomes 0.2.
  GdkRGBA colour{background.red / 255.0, background.green / 255.0, background.blue / 255.0, 1.0};
  webkit_web_view_set_background_color(view_, &colour);
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(settings, config_.devtools);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);

  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  // Some documents (about:blank, data:) replace the page without a provisional load: the address
  // itself is watched too, and the application's page comes back.
  g_signal_connect(view_, "notify::uri", G_CALLBACK(+[](WebKitWebView* view, GParamSpec*, gpointer self) {
                     auto* w = static_cast<AppWindow*>(self);
                     const char* uri = webkit_web_view_get_uri(view);
                     if (!uri || is_app_url(uri)) return;
                     w->return_to_app();
                   }),
                   this);
  g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
  // window.close() (and a driver's close) closes the window as its close button would.
  g_signal_connect(view_, "close", G_CALLBACK(+[](WebKitWebView*, gpointer self) {
                     gtk_window_close(static_cast<AppWindow*>(self)->window_);
                   }),
                   this);

  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  std::string start = app_.start_address(kAppOrigin, config_.start_page);
  webkit_web_view_load_uri(view_, start.c_str());
  gtk_widget_show_all(GTK_WIDGET(window_));
}

// The two scripts run in separate worlds of the same document: the page script in the page's own,
// the bridge in kChannelWorld, where the message handler is registered. Page code therefore cannot
// reach the handler itself and has to post a window message, which the bridge checks.
void AppWindow::install_channel(WebKitUserContentManager* manager) {
  WebKitUserScript* page = webkit_user_script_new(page_global_script(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kAppPages, nullptr);
  WebKitUserScript* bridge = webkit_user_script_new_for_world(
      isolated_bridge_script(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      kChannelWorld, kAppPages, nullptr);
  webkit_user_content_manager_add_script(manager, page);
  webkit_user_content_manager_add_script(manager, bridge);
  webkit_user_script_unref(page);
  webkit_user_script_unref(bridge);
  std::string signal = std::string("script-message-received::") + kChannelHandler;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_script_message), this);
  webkit_user_content_manager_register_script_message_handler_in_world(manager, kChannelHandler, kChannelWorld);
}

// The task holds a weak pointer, so waiting work does not keep a closed window alive. The window
// must be owned by a shared_ptr; without one the weak pointer is empty and the task is dropped.
void AppWindow::on_gtk_thread(std::function<void(AppWindow&)> task) {
  std::weak_ptr<AppWindow> weak = weak_from_this();
  post_to_main_thread([weak, task = std::move(task)] {
    // The object can outlive its GTK window, whose pointers must not be used after that.
    if (auto self = weak.lock(); self && !self->destroyed_) task(*self);
  });
}

Result<void> AppWindow::focus() {
  on_gtk_thread([](AppWindow& w) { gtk_window_present(w.window_); });
  return {};
}

Result<void> AppWindow::show() {
  on_gtk_thread([](AppWindow& w) { gtk_widget_show(GTK_WIDGET(w.window_)); });
  return {};
}

Result<void> AppWindow::unminimize() {
  on_gtk_thread([](AppWindow& w) { gtk_window_deiconify(w.window_); });
  return {};
}

Result<void> AppWindow::eval_script(const std::string& script) {
  // Success means that the script was queued, not that it ran: the window may still close first.
  if (destroyed_) return fail("The window is closed");
  on_gtk_thread([script](AppWindow& w) { w.run_in_page(script); });
  return {};
}

Result<void> AppWindow::emit(const std::string& event, const std::string& payload_json) {
  return app_.emit(event, payload_json);
}

// A waiting script comes back through this method from `flush_scripts`, so it is checked against
// `page_ready_` again and waits once more if the page has gone.
void AppWindow::run_in_page(std::string script) {
  if (!page_ready_) {
    queued_.push_back([script = std::move(script)](AppWindow& w) mutable { w.run_in_page(std::move(script)); });
    return;
  }
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void AppWindow::settle_in_page(std::string call_id, bool ok, std::string text, AnswerSize size) {
  // The answer is put on hold only when the page is ready: held earlier, it would be lost if
  // another load started and cleared `held_answers_` while its script still waited.
  if (!page_ready_) {
    queued_.push_back([call_id = std::move(call_id), ok, text = std::move(text), size](AppWindow& w) mutable {
      w.settle_in_page(std::move(call_id), ok, std::move(text), size);
    });
    return;
  }
  // A large answer is fetched by the page, so that it never reads a script as long as the answer.
  // (Handed over as a function's argument, WebKit's own process kept every answer for good.)
  if (text.size() >= kLargeAnswerBytes) {
    // The page gets an address on its own origin in place of the text, which `take_held_answer`
    // then hands over.
    std::string address = std::string(kAppOrigin) + held_answers_.hold(std::move(text));
    run_in_page(settle_from_script(call_id, ok, address, size));
    return;
  }
  run_in_page(settle_script(call_id, ok, text, size));
}

std::optional<std::string> AppWindow::take_held_answer(std::string_view path) { return held_answers_.take(path); }

void AppWindow::return_to_app() {
  on_gtk_thread([](AppWindow& w) {
    const char* uri = webkit_web_view_get_uri(w.view_);
    // The address is read again because this task runs later, when the page may already be back.
    if (uri && is_app_url(uri)) return;
    std::string start = w.app_.start_address(kAppOrigin, w.config_.start_page);
    webkit_web_view_load_uri(w.view_, start.c_str());
  });
}

void AppWindow::flush_scripts() {
  std::vector<std::function<void(AppWindow&)>> queued;
  // Run from a separate vector, because a script that has to wait again is appended to `queued_`
  // and would disturb a loop over it.
  queued.swap(queued_);
  for (auto& run : queued) run(*this);
}

// GTK goes on to destroy the window after this, so the handler sees `close_requested` first and
// `destroyed` second.
gboolean AppWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* w = static_cast<AppWindow*>(self);
  w->app_.on_window_event(*w, WindowEvent::close_requested);
  return FALSE;  // the close is never prevented
}

void AppWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* w = static_cast<AppWindow*>(self);
  // Set before the notifications, so that `eval_script` already refuses new scripts while the
  // handlers run.
  w->destroyed_ = true;
  w->page_ready_ = false;
  w->app_.on_window_event(*w, WindowEvent::destroyed);
  w->app_.window_gone(w->config_.label);
}

// A load passes through started, perhaps redirected, committed and finished. Scripts wait from the
// first of these to the last; listeners and held answers are dropped at the start, as they belong
// to the old page.
void AppWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  auto* w = static_cast<AppWindow*>(self);
  const char* uri = webkit_web_view_get_uri(view);
  std::string url = uri ? uri : "";
  if (event == WEBKIT_LOAD_STARTED || event == WEBKIT_LOAD_REDIRECTED || event == WEBKIT_LOAD_COMMITTED) {
    w->page_ready_ = false;
    if (event == WEBKIT_LOAD_STARTED) {
      w->page_listeners_.clear();
      w->held_answers_.clear();  // no page is left to fetch them
    }
    if (event == WEBKIT_LOAD_COMMITTED && is_app_url(url)) {
      // The first commit replaces nothing; later ones do, a reload included.
      if (w->committed_a_page_) w->app_.on_page_replaced(*w);
      w->committed_a_page_ = true;
      // In the stored strict mode every page loads under the policy, reloads included (only the
      // committed address is the new page's).
      std::string strict = w->app_.page_address(url);
      // The new load commits too and comes through here again, so `page_address` must leave its
      // own result unchanged or the loads would not end.
      if (strict != url) {
        webkit_web_view_load_uri(view, strict.c_str());
        return;
      }
    }
    if (!is_app_url(url)) {
      // The window never leaves the application's own pages (links, drops, scripts).
      webkit_web_view_stop_loading(view);
      open_outside(url);
    }
  } else if (event == WEBKIT_LOAD_FINISHED && is_app_url(url)) {
    // Must precede the flush, or the waiting scripts would queue themselves again.
    w->page_ready_ = true;
    w->flush_scripts();
  }
}

// TRUE means the decision has been made here, FALSE leaves it to WebKit. A link for a new window
// is handed to `open_outside`; ordinary navigations pass and are caught in `on_load_changed`.
gboolean AppWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    open_outside(uri ? uri : "");
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    // Asked for the document of every frame; a sub-frame's never becomes one of the application's pages.
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    bool top_frame = webkit_response_policy_decision_is_main_frame_main_resource(response);
    if (!permissions::frame_may_show(uri ? uri : "", top_frame)) {
      std::fprintf(stderr, "Refused a sub-frame's load of one of the application's pages\n");
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;
}

GtkWidget* AppWindow::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  open_outside(uri ? uri : "");
  return nullptr;
}

void AppWindow::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  auto* w = static_cast<AppWindow*>(self);
  // Only the isolated world of the top frame has the handler, and only on the app's pages.
  const char* uri = webkit_web_view_get_uri(w->view_);
  if (!uri || !is_app_url(uri)) return;
  if (!jsc_value_is_string(value)) return;
  char* text = jsc_value_to_string(value);
  if (!text) return;
  // The view ends at the g_free below; what is needed later has to be copied by then.
  w->app_.on_page_message(*w, std::string_view(text));  // read in place, not copied
  g_free(text);
}

}  // namespace md::shell::gtk
