/*
 * Routes messages from pages to the code that answers them and keeps the backend's listeners and
 * launch links. A message is read, gets a Reply tied to its call id, and goes to the command hook
 * or, with a plugin: name, through the permission hook to the event operations and then the plugin
 * hook. Refusals made here go through that same Reply. Hooks may be empty, and each use tests for
 * that first.
 */
#include "shell/application_core.h"

#include "shell/page_message.h"
#include "shell/settings.h"
#include "shell/start_address.h"
#include "util/text.h"

namespace md::shell {

void ApplicationCore::listen(const std::string& event, std::function<void(const std::string&)> handler) {
  listeners_.add(event, std::move(handler));
}

std::optional<std::vector<std::string>> ApplicationCore::launch_deep_links() {
  std::lock_guard lock(launch_mutex_);
  return launch_urls_;
}

void ApplicationCore::set_launch_deep_links(std::vector<std::string> urls) {
  std::lock_guard lock(launch_mutex_);
  // An empty list is stored as absent, so readers see a single form of "no links".
  if (urls.empty()) {
    launch_urls_.reset();
  } else {
    launch_urls_ = std::move(urls);
  }
}

void ApplicationCore::on_window_event(Window& window, WindowEvent event) {
  if (hooks_.window_event_handler) hooks_.window_event_handler(window, event);
}

void ApplicationCore::on_page_replaced(Window& window) {
  if (hooks_.page_replaced_handler) hooks_.page_replaced_handler(window);
}

Result<std::string> ApplicationCore::stored_csp_mode() const {
  return hooks_.stored_csp_mode ? hooks_.stored_csp_mode() : std::string("permissive");
}

std::string ApplicationCore::start_address(std::string_view origin, std::string_view start_page) const {
  return window_start_address(origin, start_page, stored_csp_mode());
}

std::string ApplicationCore::page_address(std::string_view address) const {
  return strict_page_address(address, stored_csp_mode());
}

void ApplicationCore::receive_page_message(PageSender sender, std::string_view text) {
  PageMessageRead read = read_page_message(text, settings().page_message_max_bytes);
  // A refused message can still carry an id, and then the page gets the error text.
  std::optional<std::string> id = read.message ? std::optional(read.message->id) : read.refused_id;
  if (!id) return;  // no call to answer
  std::string name = read.message ? read.message->name : std::string();
  // Captures copies of the settle function and the id, so the reply does not depend on sender
  // after this method returns.
  auto reply = std::make_shared<Reply>(
      [settle = sender.settle, id = *id](bool ok, const std::string& answer) { settle(id, ok, answer); }, name);
  if (!read.message) {
    reply->reject(read.error);
    return;
  }
  if (read.message->unreadable) {
    reply->reject("The arguments of '" + quoted_excerpt(name) + "' could not be read");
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
    route_plugin_call(sender, std::move(call));
  } else if (!hooks_.invoke_handler || !hooks_.invoke_handler(std::move(call))) {
    reply->reject(unknown_command_text(name));
  }
}

void ApplicationCore::route_plugin_call(PageSender& sender, CommandCall call) {
  // The arguments move out of call, while the name is copied because the error texts below still
  // need it.
  PluginCall plugin{sender.window_label, sender.page_url, call.name, std::move(call.args), call.app};
  Reply& reply = *call.reply;
  // Without a permission hook every shell operation is refused, the event ones included.
  Result<void> allowed = hooks_.permission_check ? hooks_.permission_check(plugin)
                                                 : Result<void>(fail("Shell operation not permitted: " + quoted_excerpt(call.name)));
  if (!allowed) {
    reply.reject(allowed.error());
  } else if (!run_event_operation(sender.listeners, plugin, reply)) {
    if (hooks_.plugin_handler) {
      hooks_.plugin_handler(std::move(plugin), call.reply);
    } else {
      reply.reject("Shell operation not available: " + quoted_excerpt(call.name));
    }
  }
}

bool ApplicationCore::run_event_operation(PageListeners& page, const PluginCall& call, Reply& reply) {
  if (!starts_with(call.key, "plugin:event|")) return false;
  auto event = plugin_text_arg(call.args, "event");
  if (call.key == "plugin:event|listen") {
    event ? reply.resolve(std::to_string(page.add(*event))) : reply.reject(event.error());
    return true;
  }
  if (call.key == "plugin:event|unlisten") {
    // contains must come first: operator[] on a const json requires the key to exist.
    if (!event || !call.args.contains("id") || !call.args["id"].is_number_integer()) {
      reply.reject("Missing arguments 'event' and 'id'");
    } else {
      page.remove(*event, call.args["id"].get<long>());
      reply.resolve("null");
    }
    return true;
  }
  if (call.key == "plugin:event|emit" || call.key == "plugin:event|emit_to") {
    if (!event) {
      reply.reject(event.error());
      return true;
    }
    // A missing payload is sent as null.
    json payload = call.args.contains("payload") ? call.args["payload"] : json(nullptr);
    auto emitted = emit(*event, to_json_text(payload));
    emitted ? reply.resolve("null") : reply.reject(emitted.error());
    return true;
  }
  return false;
}

}  // namespace md::shell
