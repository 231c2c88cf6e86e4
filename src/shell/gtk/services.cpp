/*
 * Supplies the services that the application registers at start. Some only carry a name; the
 * others act in start(), where they claim the single instance, record how to relaunch the program,
 * or pick deep links out of the arguments. The single-instance and process services cooperate
 * through a shared ProcessRestart: one gives it the way to release the guard, the other the
 * program, arguments and folder to launch.
 */
#include "shell/gtk/services.h"

#include <cstdio>
#include <cstdlib>

#include "platform/program_update.h"
#include "shell/gtk/main_thread.h"
#include "shell/single_instance.h"
#include "util/text.h"

namespace md::shell::gtk {
namespace {

// Has a name and no start or stop work of its own.
class NamedService : public ShellService {
 public:
  explicit NamedService(std::string name) : name_(std::move(name)) {}
  std::string name() const override { return name_; }

 private:
  std::string name_;
};

class SingleInstanceService : public ShellService {
 public:
  SingleInstanceService(SecondLaunchCallback callback, std::shared_ptr<ProcessRestart> restart)
      : callback_(std::move(callback)), restart_(std::move(restart)) {}
  std::string name() const override { return "single-instance"; }

  void start(ServiceStart& start) override {
    SingleInstance::Outcome outcome;
    std::string problem;
    // Weak, because the callback is stored in the guard and must not keep the application alive.
    std::weak_ptr<ApplicationCore> weak = start.app.weak_from_this();
    SecondLaunchCallback callback = callback_;
    guard_ = SingleInstance::acquire(
        start.config.identifier, SecondLaunch{start.args, start.cwd},
        [weak, callback](SecondLaunch launch) {
          // A second launch is reported off the GTK thread, so it is posted there. It is dropped
          // if the application has gone by the time the task runs.
          post_to_main_thread([weak, callback, launch = std::move(launch)]() mutable {
            if (auto app = weak.lock()) callback(app, std::move(launch.args), std::move(launch.cwd));
          });
        },
        &outcome, &problem);
    // Another instance has taken this launch's arguments and folder, so this process ends here
    // with success, before later services start.
    if (outcome == SingleInstance::Outcome::handed_over) {
      std::fflush(stdout);
      std::exit(0);
    }
    if (outcome == SingleInstance::Outcome::unguarded) {
      std::fprintf(stderr, "Single-instance guard unavailable: %s\n", problem.c_str());
    }
    if (restart_ && guard_) {
      SingleInstance* guard = guard_.get();
      // The hook borrows the guard by raw pointer, so this service must outlive any use of the
      // hook.
      restart_->set_instance_release([guard] { guard->release(); });
    }
  }

  // The listener thread ends and is joined; the guard itself stays for the restart's release.
  void stop() override {
    // The restart's hook may call release() on the same guard after this, which is why guard_ is
    // not reset.
    if (guard_) guard_->release();
  }

 private:
  SecondLaunchCallback callback_;
  std::shared_ptr<ProcessRestart> restart_;
  std::unique_ptr<SingleInstance> guard_;
};

class ProcessService : public ShellService {
 public:
  explicit ProcessService(std::shared_ptr<ProcessRestart> restart) : restart_(std::move(restart)) {}
  std::string name() const override { return "process"; }
  void start(ServiceStart& start) override {
    if (!restart_) return;
    auto program = platform::current_program_path();
    if (!program) {
      std::fprintf(stderr, "Restart unavailable: %s\n", program.error().c_str());
      return;
    }
    // The program path is passed separately, so the first argument is dropped: {"app", "--x"}
    // gives {"--x"}. With no arguments the offset is 0, as begin() + 1 would run past the end.
    std::vector<std::string> args(start.args.begin() + (start.args.empty() ? 0 : 1), start.args.end());
    restart_->set_launch(*program, std::move(args), start.cwd);
  }

 private:
  std::shared_ptr<ProcessRestart> restart_;
};

class DeepLinkService : public ShellService {
 public:
  std::string name() const override { return "deep-link"; }
  void start(ServiceStart& start) override {
    start.app.set_launch_deep_links(deep_links_among(start.args, start.config.deep_link_schemes));
  }
};

}  // namespace

std::vector<std::string> deep_links_among(const std::vector<std::string>& args, const std::vector<std::string>& schemes) {
  std::vector<std::string> urls;
  for (std::size_t i = 1; i < args.size(); ++i) {
    for (const std::string& scheme : schemes) {
      if (ascii_lower(args[i].substr(0, scheme.size() + 1)) == scheme + ":") {
        urls.push_back(args[i]);
        // One match is enough; going on could add the same URL twice if a scheme were listed
        // twice.
        break;
      }
    }
  }
  return urls;
}

std::unique_ptr<ShellService> single_instance_service(SecondLaunchCallback on_second_launch,
                                                      std::shared_ptr<ProcessRestart> restart) {
  return std::make_unique<SingleInstanceService>(std::move(on_second_launch), std::move(restart));
}
std::unique_ptr<ShellService> shell_command_service() { return std::make_unique<NamedService>("shell"); }
std::unique_ptr<ShellService> file_system_service() { return std::make_unique<NamedService>("fs"); }
std::unique_ptr<ShellService> dialog_service() { return std::make_unique<NamedService>("dialog"); }
std::unique_ptr<ShellService> process_service(std::shared_ptr<ProcessRestart> restart) {
  return std::make_unique<ProcessService>(std::move(restart));
}
std::unique_ptr<ShellService> url_opener_service() { return std::make_unique<NamedService>("opener"); }
std::unique_ptr<ShellService> deep_link_service() { return std::make_unique<DeepLinkService>(); }
std::unique_ptr<ShellService> updater_service() { return std::make_unique<NamedService>("updater"); }

}  // namespace md::shell::gtk
