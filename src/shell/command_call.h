#pragma once
// One command call from the page: its name, its arguments and the reply that answers it once.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "shell/app_handle.h"
#include "shell/state_manager.h"
#include "util/json.h"

namespace md::shell {

class Reply {
 public:
  // ok: `text` is the result's JSON text; otherwise it is the error text.
  using Sink = std::function<void(bool ok, const std::string& text)>;
  explicit Reply(Sink sink) : sink_(std::move(sink)) {}

  void resolve(const std::string& json_text) { answer(true, json_text); }
  void reject(const std::string& error_text) { answer(false, error_text); }
  bool answered() const { return answered_.load(); }

 private:
  void answer(bool ok, const std::string& text) {
    if (answered_.exchange(true)) return;
    sink_(ok, text);
  }
  Sink sink_;
  std::atomic<bool> answered_{false};
};

struct CommandCall {
  std::string name;
  json args = json::object();
  bool raw_payload = false;  // the page sent bytes instead of JSON
  std::shared_ptr<Reply> reply;
  AppHandle app;
  StateManager* states = nullptr;
};

// The shell's own texts for calls that never reach a command.
std::string unknown_command_text(const std::string& name);
std::string argument_error_text(const std::string& command, const std::string& key, const std::string& reason);

}  // namespace md::shell
