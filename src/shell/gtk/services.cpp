#include "shell/gtk/services.h"

#include <cstdio>
#include <cstdlib>

#include "shell/gtk/main_thread.h"
#include "shell/single_instance.h"
#include "util/text.h"

namespace md::shell::gtk {
namespace {

class NamedService : public ShellService {
 public:
  explicit NamedService(std::string name) : name_(std::move(name)) {}
  std::string name() const override { return name_; }

 private:
  std::string name_;
};

class SingleInstanceService : public ShellService {
 public:
  explicit SingleInstanceService(SecondLaunchCallback callback) : callback_(std::move(callback)) {}
  std::string name() const override { return "single-instance"; }

  void start(ServiceStart& start) override {
    SingleInstance::Outcome outcome;
    std::string problem;
    std::weak_ptr<ShellApp> weak = start.app.weak_from_this();
    SecondLaunchCallback callback = callback_;
    guard_ = SingleInstance::acquire(
        start.config.identifier, SecondLaunch{start.args, start.cwd},
        [weak, callback](SecondLaunch launch) {
          post_to_main_thread([weak, callback, launch = std::move(launch)]() mutable {
            if (auto app = weak.lock()) callback(app, std::move(launch.args), std::move(launch.cwd));
          });
        },
        &outcome, &problem);
    if (outcome == SingleInstance::Outcome::handed_over) {
      std::fflush(stdout);
      std::exit(0);
    }
    if (outcome == SingleInstance::Outcome::unguarded) {
      std::fprintf(stderr, "Single-instance guard unavailable: %s\n", problem.c_str());
    }
  }

 private:
  SecondLaunchCallback callback_;
  std::unique_ptr<SingleInstance> guard_;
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
        break;
      }
    }
  }
  return urls;
}

std::unique_ptr<ShellService> single_instance_service(SecondLaunchCallback on_second_launch) {
  return std::make_unique<SingleInstanceService>(std::move(on_second_launch));
}
std::unique_ptr<ShellService> shell_command_service() { return std::make_unique<NamedService>("shell"); }
std::unique_ptr<ShellService> file_system_service() { return std::make_unique<NamedService>("fs"); }
std::unique_ptr<ShellService> dialog_service() { return std::make_unique<NamedService>("dialog"); }
std::unique_ptr<ShellService> process_service() { return std::make_unique<NamedService>("process"); }
std::unique_ptr<ShellService> url_opener_service() { return std::make_unique<NamedService>("opener"); }
std::unique_ptr<ShellService> deep_link_service() { return std::make_unique<DeepLinkService>(); }
std::unique_ptr<ShellService> updater_service() { return std::make_unique<NamedService>("updater"); }

}  // namespace md::shell::gtk
