#pragma once

namespace md {

namespace shell::gtk {
class ApplicationBuilder;
}

struct RunOptions {
  // Test builds only: the updater's endpoint and key come from the environment, http is allowed.
  bool updater_from_environment = false;
};

// Registers the services in their order, the managed states, the hooks and the dispatcher.
void configure_builder(shell::gtk::ApplicationBuilder& builder, const RunOptions& options = {});

// Assembles the application on the desktop shell and runs it. Does not return.
[[noreturn]] void run(int argc, char** argv, const RunOptions& options = {});

}  // namespace md
