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

// Answers a call once. A reply destroyed unanswered answers the call's error
// "Command ended without an answer: {command}", so that no call waits for ever.
class Reply {
 public:
  // ok: `text` is the result's JSON text; otherwise it is the error text.
  using Sink = std::function<void(bool ok, const std::string& text)>;
  explicit Reply(Sink sink, std::string command = "") : sink_(std::move(sink)), command_(std::move(command)) {}
  ~Reply();
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;

  void resolve(const std::string& json_text) { answer(true, json_text); }
  void reject(const std::string& error_text) { answer(false, error_text); }
  bool answered() const { return answered_.load(); }

 private:
  void answer(bool ok, const std::string& text) {
    if (answered_.exchange(true)) return;
    sink_(ok, text);
  }
  Sink sink_;
  std::string command_;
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
std::string unanswered_command_text(const std::string& command);

// Runs `body`; an exception it lets out answers the reply with its text instead of ending the
// process.
void answer_exceptions(Reply& reply, const std::function<void()>& body);

}  // namespace md::shell
