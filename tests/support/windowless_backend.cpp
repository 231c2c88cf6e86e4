// The real command table with no window, for the web interface's tests. Reads one call per line on
// standard input, {"id": n, "command": name, "args": {...}}, and writes JSON lines to standard
// output: {"id": n, "ok": true, "result": value} or {"id": n, "ok": false, "error": text} for each
// call, and {"event": name, "payload": value} for each emitted event. The backend's own log lines
// go to standard error. Ends at the end of its input.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <unistd.h>

#include "lib/app_state.h"
#include "lib/dispatch/dispatcher.h"
#include "lib/lifecycle/lifecycle.h"
#include "platform/process.h"
#include "shell/command_call.h"
#include "shell/interface_settings.h"
#include "shell/settings.h"
#include "shell/state_manager.h"

namespace md {
namespace {

// One line at a time, whole, from any thread.
class LineOutput {
 public:
  // Keeps standard output for the answers and sends everything else written there to standard error.
  LineOutput() {
    std::fflush(stdout);
    stream_ = fdopen(dup(STDOUT_FILENO), "w");
    dup2(STDERR_FILENO, STDOUT_FILENO);
  }
  void write(const std::string& line) {
    std::lock_guard lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), stream_);
    std::fputc('\n', stream_);
    std::fflush(stream_);
  }

 private:
  std::mutex mutex_;
  std::FILE* stream_ = nullptr;
};

LineOutput& output() {
  static LineOutput out;
  return out;
}

void write_event(const std::string& event, const std::string& payload_json) {
  // The payload is already JSON text.
  output().write("{\"event\":" + to_json_text(json(event)) + ",\"payload\":" +
                 (payload_json.empty() ? "null" : payload_json) + "}");
}

class StreamApp;

class StreamWindow : public shell::Window {
 public:
  explicit StreamWindow(std::string label) : label_(std::move(label)) {}
  std::string label() const override { return label_; }
  Result<void> focus() override { return {}; }
  Result<void> show() override { return {}; }
  Result<void> unminimize() override { return {}; }
  Result<void> eval_script(const std::string&) override { return {}; }
  Result<void> emit(const std::string& event, const std::string& payload_json) override {
    write_event(event, payload_json);
    return {};
  }

 private:
  std::string label_;
};

// Events go to standard output and to the backend's own listeners.
class StreamApp : public shell::Application {
 public:
  Result<void> emit(const std::string& event, const std::string& payload_json) override {
    write_event(event, payload_json);
    std::vector<std::function<void(const std::string&)>> handlers;
    {
      std::lock_guard lock(mutex_);
      auto [begin, end] = listeners_.equal_range(event);
      for (auto it = begin; it != end; ++it) handlers.push_back(it->second);
    }
    for (auto& handler : handlers) handler(payload_json);
    return {};
  }
  std::shared_ptr<shell::Window> get_window(const std::string& label) override {
    return label == "main" ? main_ : nullptr;
  }
  void listen(const std::string& event, std::function<void(const std::string&)> handler) override {
    std::lock_guard lock(mutex_);
    listeners_.emplace(event, std::move(handler));
  }
  std::optional<std::vector<std::string>> launch_deep_links() override { return std::nullopt; }

 private:
  std::shared_ptr<StreamWindow> main_ = std::make_shared<StreamWindow>("main");
  std::mutex mutex_;
  std::multimap<std::string, std::function<void(const std::string&)>> listeners_;
};

// Calls not answered yet; the program answers them all before it ends.
class Outstanding {
 public:
  void add() {
    std::lock_guard lock(mutex_);
    ++count_;
  }
  void done() {
    {
      std::lock_guard lock(mutex_);
      --count_;
    }
    changed_.notify_all();
  }
  void wait_for_none(std::chrono::milliseconds deadline) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, deadline, [&] { return count_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

Outstanding& outstanding() {
  static Outstanding calls;
  return calls;
}

std::shared_ptr<shell::Reply> reply_for(const json& id) {
  outstanding().add();
  return std::make_shared<shell::Reply>([id](bool ok, const std::string& text) {
    struct Done {
      ~Done() { outstanding().done(); }
    } done;
    if (ok) {
      output().write("{\"id\":" + to_json_text(id) + ",\"ok\":true,\"result\":" + (text.empty() ? "null" : text) + "}");
    } else {
      output().write(to_json_text(json{{"id", id}, {"ok", false}, {"error", text}}));
    }
  });
}

void handle(const std::string& line, const shell::AppHandle& app, shell::StateManager& states) {
  json message;
  try {
    message = json::parse(line);
  } catch (const std::exception& e) {
    output().write(to_json_text(json{{"id", nullptr}, {"ok", false}, {"error", std::string("Unreadable call: ") + e.what()}}));
    return;
  }
  json id = message.value("id", json());
  auto reply = reply_for(id);
  if (!message.is_object() || !message.contains("command") || !message["command"].is_string()) {
    reply->reject("A call needs a text \"command\"");
    return;
  }
  std::string name = message["command"];
  json args = message.value("args", json::object());
  if (args.is_null()) args = json::object();
  if (name == shell::kInterfaceSettingsOperation) {
    reply->resolve(to_json_text(shell::interface_settings_json(shell::settings())));
    return;
  }
  shell::CommandCall call{name, std::move(args), false, reply, app, &states};
  if (!dispatch_command(std::move(call))) {
    reply->reject(name.rfind("plugin:", 0) == 0 ? "Shell operation not available: " + name
                                                 : shell::unknown_command_text(name));
  }
}

}  // namespace
}  // namespace md

int main() {
  using namespace md;
  platform::ignore_broken_pipe_signal();
  output();
  auto app = std::make_shared<StreamApp>();
  shell::StateManager states;
  auto state = std::make_shared<AppState>();
  states.manage(state);
  states.manage(std::make_shared<HttpMcpConnectionState>());
  // As the window's start-up does: the file watcher and OAuth discovery get the handle they emit through.
  setup_app(app, *state);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty()) handle(line, app, states);
  }
  // Calls still running get their answers; connections and their readers are left to the
  // operating system: the servers see their input end and exit by themselves.
  outstanding().wait_for_none(std::chrono::seconds(30));
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(0);
}
