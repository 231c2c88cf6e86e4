/*
 * Ties the web context, the windows and the backend together. Pages load through the application's
 * own scheme, which serves either embedded assets or large answers held for a window. Page
 * messages go to the backend with a settle function that may be called from another thread;
 * answers and events are posted back to the GTK thread before they touch a window. mutex_ guards
 * the window map, and work that may lead back here is done after it is let go.
 */
#include "shell/gtk/shell_app.h"

#include <cstdio>

#include "platform/folders.h"
#include "platform/memory.h"
#include "shell/gtk/app_window.h"
#include "shell/gtk/channel_scripts.h"
#include "shell/gtk/downloads.h"
#include "shell/gtk/main_thread.h"
#include "util/text.h"

namespace md::shell::gtk {
namespace {

// Answers one request of the application's scheme. The prefix alone decides the source: a
// held-answer path with nothing behind it gives "Not found" and never falls back to the assets.
void serve_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* app = static_cast<ShellApp*>(data);
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  std::string path = raw_path && *raw_path ? raw_path : "/";
  std::optional<ServedAsset> asset;
  const bool held_answer = starts_with(path, kHeldAnswerPrefix);
  if (held_answer) {
    if (auto answer = app->take_held_answer(webkit_uri_scheme_request_get_web_view(request), path)) {
      asset = ServedAsset{200, "text/plain; charset=utf-8", std::move(*answer)};
    }
  } else if (app->assets()) {
    asset = app->assets()(path);
  }
  if (!asset) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The body moves to the heap and the GBytes points into it without copying. WebKit may read the
  // stream after this function returns, so the string is freed only with the last reference to the
  // bytes.
  auto* body = new std::string(std::move(asset->body));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer b) { delete static_cast<std::string*>(b); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(asset->status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
  // The page's scripts see only these headers: without them the router takes every in-app
  // navigation for a foreign reply and reloads the whole page.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", asset->content_type.c_str());
  // A held answer belongs to a single call, so it must not stay in a cache.
  if (held_answer) soup_message_headers_append(headers, "Cache-Control", "no-store");
  // The response takes over the headers, so they are not released below with the other objects.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// Automation drives the existing "main" window instead of opening a new one, and gets null when
// that window is gone.
GtkWidget* automation_web_view(WebKitAutomationSession*, gpointer data) {
  auto* app = static_cast<ShellApp*>(data);
  auto window = std::static_pointer_cast<AppWindow>(app->get_window("main"));
  return window ? GTK_WIDGET(window->web_view()) : nullptr;
}

void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* app = static_cast<ShellApp*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, app->config().product_name.c_str());
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(automation_web_view), app);
}

}  // namespace

ShellApp::ShellApp(AppConfig config, ShellHooks hooks, StateManager& states)
    : ApplicationCore(std::move(hooks), states), config_(std::move(config)), assets_(embedded_asset_source()) {}

// Needs the application to be owned by a shared_ptr already, since it calls shared_from_this().
// The scheme is registered before any window is built, as their pages load through it.
void ShellApp::create_windows() {
  // Page storage (localStorage and the like) persists in the local application-data folder.
  std::string data_dir, cache_dir;
  if (auto local = platform::local_app_data_dir()) {
    data_dir = (*local / config_.identifier / "webview").string();
    cache_dir = (*local / config_.identifier / "webview-cache").string();
  }
  // A null directory leaves the choice to WebKit when no local data folder is known.
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_dir.empty() ? nullptr : data_dir.c_str(), "base-cache-directory",
      cache_dir.empty() ? nullptr : cache_dir.c_str(), nullptr);
  context_ = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_register_uri_scheme(context_, kAppScheme, serve_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
  // The context owns the download listener, so a strong pointer there would keep the application
  // alive.
  std::weak_ptr<ShellApp> weak = std::static_pointer_cast<ShellApp>(shared_from_this());
  save_downloads_in_downloads_folder(context_, [weak](const DownloadOutcome& outcome) {
    auto [event, payload] = download_event(outcome);
    if (auto self = weak.lock()) (void)self->emit(event, payload);
  });
  if (automation_) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(automation_started), this);
  }
  RgbColour background = window_background(read_window_theme(window_theme_path(config_.identifier)));
  for (const WindowConfig& window_config : config_.windows) {
    auto window = std::make_shared<AppWindow>(*this, window_config);
    {
      std::lock_guard lock(mutex_);
      // Entered before build(), so the window can already be found by label or view while it
      // loads. The lock is released first, so build() may lead to code that takes it.
      windows_[window_config.label] = window;
    }
    window->build(context_, automation_, background);
  }
}

void ShellApp::window_gone(const std::string& label) {
  std::shared_ptr<AppWindow> keep;  // released after the lock
  bool last = false;
  {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(label);
    if (it != windows_.end()) {
      keep = it->second;
      windows_.erase(it);
    }
    // Read under the same lock as the removal, so the loop ends only when no window is left.
    // Removing an unknown label changes nothing.
    last = windows_.empty();
  }
  if (last) gtk_main_quit();
}

// Success means the event was queued, not delivered. Even a call from the GTK thread is delivered
// later, through the main loop.
Result<void> ShellApp::emit(const std::string& event, const std::string& payload_json) {
  std::weak_ptr<ShellApp> weak = std::static_pointer_cast<ShellApp>(shared_from_this());
  post_to_main_thread([weak, event, payload_json] {
    if (auto self = weak.lock()) self->deliver_on_main_thread(event, payload_json);
  });
  return {};
}

void ShellApp::deliver_on_main_thread(const std::string& event, const std::string& payload_json) {
  std::vector<std::shared_ptr<AppWindow>> windows;
  {
    std::lock_guard lock(mutex_);
    // Copied so that page scripts and backend handlers run without the lock; the copies also keep
    // a window alive if a handler closes it.
    for (auto& [label, w] : windows_) windows.push_back(w);
  }
  std::string script = deliver_event_script(event, payload_json);
  for (auto& w : windows) {
    if (w->page_listeners().listens(event)) w->run_in_page(script);
  }
  for (auto& handler : backend_listeners().of(event)) handler(payload_json);
}

std::optional<std::string> ShellApp::take_held_answer(WebKitWebView* view, std::string_view path) {
  std::lock_guard lock(mutex_);
  for (auto& [label, w] : windows_) {
    // Matching on the view confines a page to the answers of its own window, even if it asks for
    // another's path. The window's method runs under mutex_, so it must not call back into code
    // that takes it.
    if (w->web_view() == view) return w->take_held_answer(path);
  }
  return std::nullopt;
}

std::shared_ptr<Window> ShellApp::get_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

void ShellApp::on_page_message(AppWindow& window, std::string_view text) {
  const char* uri = webkit_web_view_get_uri(window.web_view());
  std::weak_ptr<AppWindow> weak = window.shared_from_this();
  // The backend may call this after the window has closed, so it holds only a weak pointer.
  auto settle = [weak](const std::string& id, bool ok, const std::string& text) {
    // Written here, off the window's thread.
    std::optional<std::string> ascii = ok ? latin1_json_as_ascii(text) : std::nullopt;
    // Measured on the original text, not the escaped one: a JSON string holding just "é" is 4
    // bytes and 3 characters with its quotes, but 8 bytes once escaped.
    const AnswerSize size = ok ? answer_size(text) : AnswerSize{};
    std::string handed = ascii ? std::move(*ascii) : text;
    post_to_main_thread([weak, id = std::string(id), ok, answer = std::move(handed), size]() mutable {
      // Read before the answer is moved away, when its size is still known.
      const bool large = answer.size() >= kLargeAnswerBytes;
      if (auto w = weak.lock()) w->settle_in_page(std::move(id), ok, std::move(answer), size);
      // Frees whatever is left of the text before memory is returned to the system. If the window
      // was gone, that is the whole answer.
      answer = std::string();
      if (large) platform::release_free_memory();  // what building the answer took goes back
    });
  };
  receive_page_message(PageSender{window.label(), uri ? uri : "", window.page_listeners(), settle}, text);
}

}  // namespace md::shell::gtk
