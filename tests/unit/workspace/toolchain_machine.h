#pragma once
// A machine of the test's own: stub node, npm and npx in temporary folders, a PATH that reaches
// only them, the private Node.js folder and the Windows install variables in temporary folders.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/settings.h"
#include "workspace_support.h"

namespace md::test {

class Machine {
 public:
  Machine() {
    for (const char* name : {"APPDATA", "USERPROFILE", "ProgramFiles", "ProgramFiles(x86)", "NVM_HOME", "NVM_SYMLINK",
                             "FNM_MULTISHELL_PATH", "VOLTA_HOME", "ChocolateyInstall", "PNPM_HOME", "XDG_DATA_HOME"}) {
      env_.push_back(std::make_unique<ScopedEnv>(name, std::nullopt));
    }
    set_env("PATH", (root / "bin").string());
    set_env("LOCALAPPDATA", (root / "local").string());
    root.mkdir("bin");
  }
  ~Machine() {
    while (!env_.empty()) env_.pop_back();  // restored in reverse order
    shell::reload_settings();
  }

  // Sets a variable for the life of the machine and re-reads the settings.
  void set_env(const std::string& name, std::optional<std::string> value) {
    env_.push_back(std::make_unique<ScopedEnv>(name, std::move(value)));
    shell::reload_settings();
  }

  // `@` in a text stands for the machine's root folder followed by "/".
  std::string at(std::string text) const {
    for (auto i = text.find('@'); i != std::string::npos; i = text.find('@', i)) {
      std::string folder = root.path().string() + "/";
      text.replace(i, 1, folder);
      i += folder.size();
    }
    return text;
  }

  std::filesystem::path bin() const { return root / "bin"; }
  std::filesystem::path private_dir() const { return root / "local/Marrowdesk/node"; }

  void tool(const std::string& relative, const std::string& body) const { write_script(root, relative, body); }
  void system_node(const std::string& version = "v20.1.0") const { tool("bin/node", "echo " + version + "\n"); }
  void system_npm(const std::string& version = "10.2.0") const { tool("bin/npm", "echo " + version + "\n"); }
  // A private distribution folder with node (and npm when asked).
  void private_copy(const std::string& folder, const std::string& node_body, bool with_npm = true) const {
    tool("local/Marrowdesk/node/" + folder + "/node", node_body);
    if (with_npm) tool("local/Marrowdesk/node/" + folder + "/npm", "echo 9.9.9\n");
  }

  TempDir root;

 private:
  std::vector<std::unique_ptr<ScopedEnv>> env_;
};

// What a function prints on standard output.
template <class F>
std::string printed(F&& f) {
  ::testing::internal::CaptureStdout();
  f();
  return ::testing::internal::GetCapturedStdout();
}

}  // namespace md::test
