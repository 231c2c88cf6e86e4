#pragma once
// Calling commands through the real dispatcher, as the page does, and waiting for the answer.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "lib/app_state.h"
#include "lib/dispatch/dispatcher.h"
#include "support/test_support.h"

namespace md::test {

struct Answer {
  bool ok = false;
  std::string text;  // the result's JSON text, or the error text
  json value() const { return json::parse(text); }
};

class Backend {
 public:
  Backend() : app(std::make_shared<RecordingApp>()) {
    app->add_window("main");
    states.manage(std::make_shared<AppState>());
    states.manage(std::make_shared<HttpMcpConnectionState>());
  }

  // nullopt: the name is not a command (the shell would answer it).
  std::optional<std::shared_ptr<std::optional<Answer>>> start(const std::string& name, json args = json::object()) {
    auto slot = std::make_shared<std::optional<Answer>>();
    auto shared = state_;
    auto reply = std::make_shared<shell::Reply>([slot, shared](bool ok, const std::string& text) {
      {
        std::lock_guard lock(shared->mutex);
        *slot = Answer{ok, text};
      }
      shared->changed.notify_all();  // after unlocking: the woken caller need not wait for the lock
    }, name);
    shell::CommandCall call{name, std::move(args), false, reply, app, &states};
    if (!dispatch_command(std::move(call))) return std::nullopt;
    return slot;
  }

  // Waits for the answer up to `deadline` scaled by the time scale.
  std::optional<Answer> wait(const std::shared_ptr<std::optional<Answer>>& slot,
                             std::chrono::milliseconds deadline = std::chrono::seconds(60)) {
    std::unique_lock lock(state_->mutex);
    state_->changed.wait_for(lock, scaled(deadline), [&] { return slot->has_value(); });
    return *slot;
  }

  // Calls and waits; a name outside the table answers an error with the shell's text.
  Answer call(const std::string& name, json args = json::object(),
              std::chrono::milliseconds deadline = std::chrono::seconds(60)) {
    auto slot = start(name, std::move(args));
    if (!slot) return Answer{false, shell::unknown_command_text(name)};
    auto answer = wait(*slot, deadline);
    if (!answer) return Answer{false, "no answer within the deadline"};
    return *answer;
  }

  AppState& app_state() { return states.get<AppState>(); }

  std::shared_ptr<RecordingApp> app;
  shell::StateManager states;

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
  };
  std::shared_ptr<Shared> state_ = std::make_shared<Shared>();
};

}  // namespace md::test
