#pragma once
// Registers the generated modules in the project's root module, src/app.module.ts, by plain
// text edits, and takes out the starter module.
#include <filesystem>
#include <string>
#include <vector>

#include "util/result.h"

namespace md::generate_spec {

struct ModuleEntry {
  std::string folder_name;  // module folder name
  std::string class_stem;   // class-name stem
};

// The root module's text with the starter module removed and the modules added.
std::string register_modules_in_text(std::string text, const std::vector<ModuleEntry>& modules);

// Edits src/app.module.ts in the project folder; the file is rewritten even when unchanged.
Result<void> register_module(const std::filesystem::path& project, const std::vector<ModuleEntry>& modules);

}  // namespace md::generate_spec
