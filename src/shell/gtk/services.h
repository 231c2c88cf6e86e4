#pragma once
// The shell services, registered by the application in a fixed order.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/gtk/app_builder.h"
#include "shell/process_restart.h"

namespace md::shell::gtk {

// Called on the GTK thread with a second launch's argument list and working folder.
using SecondLaunchCallback = std::function<void(AppHandle, std::vector<std::string> args, std::string cwd)>;

// Both services hand `restart` what it needs: the lock's release, and the launch to repeat.
std::unique_ptr<ShellService> single_instance_service(SecondLaunchCallback on_second_launch,
                                                      std::shared_ptr<ProcessRestart> restart = nullptr);
std::unique_ptr<ShellService> shell_command_service();
std::unique_ptr<ShellService> file_system_service();
std::unique_ptr<ShellService> dialog_service();
std::unique_ptr<ShellService> process_service(std::shared_ptr<ProcessRestart> restart = nullptr);
std::unique_ptr<ShellService> url_opener_service();
std::unique_ptr<ShellService> deep_link_service();
std::unique_ptr<ShellService> updater_service();

// The launch arguments that are URLs of one of the schemes (the program path is not one).
std::vector<std::string> deep_links_among(const std::vector<std::string>& args, const std::vector<std::string>& schemes);

}  // namespace md::shell::gtk
