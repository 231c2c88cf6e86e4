/*
 * Drives the application core through the text messages a page would send, without a window. A
 * Page helper writes the JSON message, hands it to receive_page_message and records the answer
 * under the call's id. The hooks stand in for the program's commands, permissions and plugins, so
 * each test can see how far a call got. Answers and events arrive on the calling thread, which is
 * why the tests can look at the results at once.
 */
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "shell/application_core.h"

namespace md::shell {
namespace {

// Emits synchronously to the backend listeners; the core needs no window.
class WindowlessApp : public ApplicationCore {
 public:
  using ApplicationCore::ApplicationCore;
  // Handlers run before emit returns, so a test may read what they recorded right after the call.
  Result<void> emit(const std::string& event, const std::string& payload_json) override {
    for (auto& handler : backend_listeners().of(event)) handler(payload_json);
    return {};
  }
  std::shared_ptr<Window> get_window(const std::string&) override { return nullptr; }
};

// Plays one page: its event listeners and the last answer to each call id. A message without an id
// leaves settled untouched.
struct Page {
  PageListeners listeners;
  std::map<std::string, std::pair<bool, std::string>> settled;

  // The answer callback captures this, so the Page has to outlive each reply that may still be
  // answered.
  void send(ApplicationCore& app, const std::string& text) {
    app.receive_page_message(PageSender{"main", "marrowdesk-app://localhost/", listeners,
                                        [this](const std::string& id, bool ok, const std::string& answer) {
                                          settled[id] = {ok, answer};
                                        }},
                             text);
  }
  // The message is joined from raw text, so id and cmd must need no JSON escaping and args must
  // itself be JSON. The result starts with "ok " or "error " to show which way the call was
  // settled.
  std::string call(ApplicationCore& app, const std::string& id, const std::string& cmd, const std::string& args) {
    send(app, R"({"id":")" + id + R"(","cmd":")" + cmd + R"(","args":)" + args + "}");
    auto it = settled.find(id);
    // Keeps a call that got no answer apart from one answered with empty text.
    if (it == settled.end()) return "(unsettled)";
    return (it->second.first ? "ok " : "error ") + it->second.second;
  }
};

// Allows all plugin calls but one and records those that reach the handler. The vector is held by
// pointer and has to outlive the hooks.
ShellHooks permitting_hooks(std::vector<PluginCall>* plugin_calls) {
  ShellHooks hooks;
  hooks.invoke_handler = [](CommandCall call) {
    // Returning false hands the call back to the core, which answers "Unknown command" itself.
    if (call.name != "echo") return false;
    call.reply->resolve(to_json_text(call.args));
    return true;
  };
  hooks.permission_check = [](const PluginCall& call) -> Result<void> {
    if (call.key == "plugin:secret|read") return fail("Permission denied: " + call.key);
    return {};
  };
  hooks.plugin_handler = [plugin_calls](PluginCall call, std::shared_ptr<Reply> reply) {
    plugin_calls->push_back(call);
    reply->resolve("\"done\"");
  };
  return hooks;
}

TEST(ApplicationCore, RoutesEveryCallAndSettlesIt) {
  StateManager states;
  std::vector<PluginCall> plugin_calls;
  auto app = std::make_shared<WindowlessApp>(permitting_hooks(&plugin_calls), states);
  Page page;
  EXPECT_EQ(page.call(*app, "1", "echo", R"({"a":[1]})"), R"(ok {"a":[1]})");
  EXPECT_EQ(page.call(*app, "2", "nope", "{}"), "error Unknown command: nope");
  EXPECT_EQ(page.call(*app, "3", "plugin:secret|read", "{}"), "error Permission denied: plugin:secret|read");
  EXPECT_EQ(page.call(*app, "4", "plugin:opener|open_url", R"({"url":"https://a.test"})"), R"(ok "done")");
  // Only call 4 has reached the handler: 1 and 2 were no plugin calls, and 3 was stopped by the
  // permission check.
  ASSERT_EQ(plugin_calls.size(), 1u);
  EXPECT_EQ(plugin_calls[0].window_label, "main");
  EXPECT_EQ(plugin_calls[0].page_url, "marrowdesk-app://localhost/");
  EXPECT_EQ(plugin_calls[0].args["url"], "https://a.test");
  EXPECT_EQ(plugin_calls[0].app, app);
  // Operations of the event service other than its own four still reach the handler.
  EXPECT_EQ(page.call(*app, "5", "plugin:event|other", "{}"), R"(ok "done")");

  // The page could not write its arguments as JSON and says so; the core rejects the call without
  // running echo.
  page.send(*app, R"({"id":"6","cmd":"echo","unreadable":"cyclic"})");
  EXPECT_EQ(page.settled["6"], std::make_pair(false, std::string("The arguments of 'echo' could not be read")));
  // The unpaired surrogate makes the message unreadable, yet the id in front can still be found
  // and answered.
  page.send(*app, R"({"id":"7","cmd":"echo","args":"\ud800"})");
  EXPECT_FALSE(page.settled["7"].first);
  // Indexing settled would create a false, empty entry for a call that was not answered, so the
  // text is what proves an answer.
  EXPECT_FALSE(page.settled["7"].second.empty());
  page.send(*app, R"({"cmd":"echo"})");  // no id: nothing to answer
  EXPECT_EQ(page.settled.size(), 7u);
}

TEST(ApplicationCore, WithoutHooksCallsAreRefused) {
  StateManager states;
  // With no permission check set, plugin operations are refused, even the core's own event
  // operations.
  auto app = std::make_shared<WindowlessApp>(ShellHooks{}, states);
  Page page;
  EXPECT_EQ(page.call(*app, "1", "echo", "{}"), "error Unknown command: echo");
  EXPECT_EQ(page.call(*app, "2", "plugin:event|listen", R"({"event":"e"})"),
            "error Shell operation not permitted: plugin:event|listen");
  ShellHooks permit_only;
  // Permission alone is not enough: without a plugin handler the operation is reported as not
  // available.
  permit_only.permission_check = [](const PluginCall&) -> Result<void> { return {}; };
  auto permitting = std::make_shared<WindowlessApp>(permit_only, states);
  EXPECT_EQ(page.call(*permitting, "3", "plugin:fs|read_file", "{}"),
            "error Shell operation not available: plugin:fs|read_file");
}

TEST(ApplicationCore, EventOperationsKeepThePagesListenersAndReachTheBackend) {
  StateManager states;
  std::vector<PluginCall> plugin_calls;
  auto app = std::make_shared<WindowlessApp>(permitting_hooks(&plugin_calls), states);
  std::vector<std::string> heard;
  app->listen("saved", [&](const std::string& payload) { heard.push_back(payload); });
  Page page;
  // Listener ids count up from 1, and the page passes them back to unlisten.
  EXPECT_EQ(page.call(*app, "1", "plugin:event|listen", R"({"event":"saved"})"), "ok 1");
  EXPECT_EQ(page.call(*app, "2", "plugin:event|listen", R"({"event":"saved"})"), "ok 2");
  EXPECT_TRUE(page.listeners.listens("saved"));
  // Removing listener 1 leaves listener 2 on the same event, so the page still listens.
  EXPECT_EQ(page.call(*app, "3", "plugin:event|unlisten", R"({"event":"saved","id":1})"), "ok null");
  EXPECT_TRUE(page.listeners.listens("saved"));
  EXPECT_EQ(page.call(*app, "4", "plugin:event|unlisten", R"({"event":"saved","id":2})"), "ok null");
  EXPECT_FALSE(page.listeners.listens("saved"));

  EXPECT_EQ(page.call(*app, "5", "plugin:event|emit", R"({"event":"saved","payload":{"n":1}})"), "ok null");
  EXPECT_EQ(page.call(*app, "6", "plugin:event|emit_to", R"({"event":"saved"})"), "ok null");
  // A missing payload reaches the backend as null, and emit_to is heard there like emit.
  EXPECT_EQ(heard, (std::vector<std::string>{R"({"n":1})", "null"}));

  const std::pair<const char*, const char*> refused[] = {
      {"plugin:event|listen", "{}"},
      {"plugin:event|emit", R"({"event":7})"},
  };
  // Fresh ids, since settled keeps old answers and a reused id could show one of those.
  int n = 10;
  for (const auto& [cmd, args] : refused) {
    EXPECT_EQ(page.call(*app, std::to_string(n++), cmd, args), "error Missing text argument 'event'") << cmd;
  }
  // The id has to be a number; the text "1" is refused.
  EXPECT_EQ(page.call(*app, "20", "plugin:event|unlisten", R"({"event":"saved","id":"1"})"),
            "error Missing arguments 'event' and 'id'");
  // The four event operations are handled in the core and did not reach the plugin handler,
  // refused ones included.
  EXPECT_TRUE(plugin_calls.empty());
}

}  // namespace
}  // namespace md::shell
