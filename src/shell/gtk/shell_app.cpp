#include "shell/gtk/shell_app.h"

#include <cstdio>

#include "platform/folders.h"
#include "shell/gtk/app_window.h"
#include "shell/gtk/channel_scripts.h"
#include "shell/gtk/main_thread.h"
#include "shell/page_message.h"
#include "util/text.h"

namespace md::shell::gtk {
namespace {

void serve_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* app = static_cast<ShellApp*>(data);
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  std::string path = raw_path && *raw_path ? raw_path : "/";
  std::optional<ServedAsset> asset = app->assets() ? app->assets()(path) : std::nullopt;
  if (!asset) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto* body = new std::string(std::move(asset->body));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer b) { delete static_cast<std::string*>(b); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(asset->status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
  // The page's scripts read the type from the headers: the router takes a page's data only when
  // it is marked as such, and loads the whole document afresh otherwise.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", asset->content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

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
    : config_(std::move(config)), hooks_(std::move(hooks)), states_(states), assets_(embedded_asset_source()) {}

void ShellApp::create_windows() {
  // Page storage (localStorage and the like) persists in the local application-data folder.
  std::string data_dir, cache_dir;
  if (auto local = platform::local_app_data_dir()) {
    data_dir = (*local / config_.identifier / "webview").string();
    cache_dir = (*local / config_.identifier / "webview-cache").string();
  }
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_dir.empty() ? nullptr : data_dir.c_str(), "base-cache-directory",
      cache_dir.empty() ? nullptr : cache_dir.c_str(), nullptr);
  context_ = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_register_uri_scheme(context_, kAppScheme, serve_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
  if (automation_) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(automation_started), this);
  }
  for (const WindowConfig& window_config : config_.windows) {
    auto window = std::make_shared<AppWindow>(*this, window_config);
    {
      std::lock_guard lock(mutex_);
      windows_[window_config.label] = window;
    }
    window->build(context_, automation_);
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
    last = windows_.empty();
  }
  if (last) gtk_main_quit();
}

void ShellApp::on_window_event(AppWindow& window, WindowEvent event) {
  if (hooks_.window_event_handler) hooks_.window_event_handler(window, event);
}

Result<void> ShellApp::emit(const std::string& event, const std::string& payload_json) {
  std::weak_ptr<ShellApp> weak = weak_from_this();
  post_to_main_thread([weak, event, payload_json] {
    if (auto self = weak.lock()) self->deliver_on_main_thread(event, payload_json);
  });
  return {};
}

void ShellApp::deliver_on_main_thread(const std::string& event, const std::string& payload_json) {
  std::vector<std::shared_ptr<AppWindow>> windows;
  std::vector<std::function<void(const std::string&)>> handlers;
  {
    std::lock_guard lock(mutex_);
    for (auto& [label, w] : windows_) windows.push_back(w);
    auto [begin, end] = listeners_.equal_range(event);
    for (auto it = begin; it != end; ++it) handlers.push_back(it->second);
  }
  std::string script = deliver_event_script(event, payload_json);
  for (auto& w : windows) {
    if (w->page_listens(event)) w->run_in_page(script);
  }
  for (auto& h : handlers) h(payload_json);
}

std::shared_ptr<Window> ShellApp::get_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

void ShellApp::listen(const std::string& event, std::function<void(const std::string&)> handler) {
  std::lock_guard lock(mutex_);
  listeners_.emplace(event, std::move(handler));
}

std::optional<std::vector<std::string>> ShellApp::launch_deep_links() {
  std::lock_guard lock(mutex_);
  return launch_urls_;
}

void ShellApp::set_launch_deep_links(std::vector<std::string> urls) {
  std::lock_guard lock(mutex_);
  if (urls.empty()) {
    launch_urls_.reset();
  } else {
    launch_urls_ = std::move(urls);
  }
}

void ShellApp::on_page_message(AppWindow& window, const std::string& text) {
  PageMessageRead read = read_page_message(text);
  std::optional<std::string> id = read.message ? std::optional(read.message->id) : read.refused_id;
  if (!id) return;  // no call to answer
  std::string name = read.message ? read.message->name : std::string();
  std::weak_ptr<AppWindow> weak = window.shared_from_this();
  auto reply = std::make_shared<Reply>(
      [weak, id = *id](bool ok, const std::string& answer) {
        std::string script = settle_script(id, ok, answer);
        post_to_main_thread([weak, script] {
          if (auto w = weak.lock()) w->run_in_page(script);
        });
      },
      name);
  if (!read.message) {
    reply->reject(read.error);
    return;
  }
  if (read.message->unreadable) {
    reply->reject("The arguments of '" + name + "' could not be read");
    return;
  }
  CommandCall call;
  call.name = name;
  call.raw_payload = read.message->raw_payload;
  call.args = std::move(read.message->args);
  call.reply = reply;
  call.app = shared_from_this();
  call.states = &states_;
  if (starts_with(name, "plugin:")) {
    const char* uri = webkit_web_view_get_uri(window.web_view());
    PluginCall plugin{window.label(), uri ? uri : "", name, call.args, shared_from_this()};
    Result<void> allowed = hooks_.permission_check ? hooks_.permission_check(plugin)
                                                   : Result<void>(fail("Shell operation not permitted: " + name));
    if (!allowed) {
      reply->reject(allowed.error());
    } else if (!handle_event_operation(window, plugin, *reply)) {
      if (hooks_.plugin_handler) {
        hooks_.plugin_handler(std::move(plugin), reply);
      } else {
        reply->reject("Shell operation not available: " + name);
      }
    }
    return;
  }
  if (!hooks_.invoke_handler || !hooks_.invoke_handler(std::move(call))) {
    reply->reject(unknown_command_text(name));
  }
}

bool ShellApp::handle_event_operation(AppWindow& window, const PluginCall& call, Reply& reply) {
  auto text = [&](const char* key) -> std::optional<std::string> {
    if (!call.args.is_object() || !call.args.contains(key) || !call.args[key].is_string()) return std::nullopt;
    return call.args[key].get<std::string>();
  };
  if (call.key == "plugin:event|listen") {
    auto event = text("event");
    if (!event) {
      reply.reject("Missing text argument 'event'");
    } else {
      reply.resolve(std::to_string(window.add_page_listener(*event)));
    }
    return true;
  }
  if (call.key == "plugin:event|unlisten") {
    auto event = text("event");
    if (!event || !call.args.contains("id") || !call.args["id"].is_number_integer()) {
      reply.reject("Missing arguments 'event' and 'id'");
    } else {
      window.remove_page_listener(*event, call.args["id"].get<long>());
      reply.resolve("null");
    }
    return true;
  }
  if (call.key == "plugin:event|emit" || call.key == "plugin:event|emit_to") {
    auto event = text("event");
    if (!event) {
      reply.reject("Missing text argument 'event'");
      return true;
    }
    json payload = call.args.contains("payload") ? call.args["payload"] : json(nullptr);
    auto emitted = emit(*event, to_json_text(payload));
    emitted ? reply.resolve("null") : reply.reject(emitted.error());
    return true;
  }
  return false;
}

}  // namespace md::shell::gtk
