#pragma once

namespace md {

namespace shell::gtk {
class ApplicationBuilder;
}

// Registers the services in their order, the managed states, the hooks and the dispatcher.
void configure_builder(shell::gtk::ApplicationBuilder& builder);

// Assembles the application on the desktop shell and runs it. Does not return.
[[noreturn]] void run(int argc, char** argv);

}  // namespace md
