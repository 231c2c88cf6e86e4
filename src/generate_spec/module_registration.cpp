/*
 * Rewrites the text of src/app.module.ts so that it loads the generated modules in place of the
 * starter one. The edits are plain string searches, not parsing, so they depend on the exact
 * spelling of the markers; an insertion whose marker is not found leaves the text as it was.
 * register_module wraps this in reading, checking and writing the file.
 */
#include "generate_spec/module_registration.h"

#include "generate_spec/text_file.h"
#include "generate_spec/text_replace.h"
#include "util/text.h"

namespace md::generate_spec {
namespace {

constexpr std::string_view kStarterImport =
    "import { CalculatorModule } from './modules/calculator/calculator.module.js';\n";
constexpr std::string_view kStarterName = "CalculatorModule";

std::string remove_starter_module(std::string text) {
  // The whole import line goes before the bare name: the other way round, the line would no longer
  // match and would stay behind without its name.
  text = replace_all(text, kStarterImport, "");
  text = replace_all(text, kStarterName, "");
  text = replace_all(text, "[ ,", "[");
  // Closes the gap that the name leaves: "[A, , B]" becomes "[A, B]", and below "[A, ]" becomes
  // "[A]".
  text = replace_all(text, ", ,", ",");
  return replace_all(text, ", ]", "]");
}

std::string entry_name(const ModuleEntry& m) { return m.class_stem + "Module"; }

// After the line of the last "import ", when that line has a line feed.
void insert_imports(std::string& text, const std::vector<ModuleEntry>& modules) {
  std::string block;
  for (const ModuleEntry& m : modules) {
    block += "import { " + entry_name(m) + " } from './modules/" + m.folder_name + "/" + m.folder_name +
             ".module.js';\n";
  }
  std::size_t last = text.rfind("import ");
  if (last == std::string::npos) return;
  std::size_t line_end = text.find('\n', last);
  if (line_end == std::string::npos) return;
  text.insert(line_end + 1, block);
}

// Before the first "]" after "imports: [", with a comma when the list already has entries.
void insert_entries(std::string& text, const std::vector<ModuleEntry>& modules) {
  if (modules.empty()) return;
  std::size_t list = text.find("imports: [");
  if (list == std::string::npos) return;
  std::size_t close = text.find(']', list);
  if (close == std::string::npos) return;
  std::string names;
  for (const ModuleEntry& m : modules) names += (names.empty() ? "" : ",\n    ") + entry_name(m);
  std::string_view before = trim(std::string_view(text).substr(0, close));
  // Decided before the insertion, since the view refers to the text that the insertion changes.
  // After "[" or a trailing comma the names go in directly; after an entry they need a comma
  // first.
  bool list_open = ends_with(before, "[") || ends_with(before, ",");
  text.insert(close, list_open ? names : ",\n    " + names);
}

}  // namespace

std::string register_modules_in_text(std::string text, const std::vector<ModuleEntry>& modules) {
  // The starter goes first: a list that held only it then counts as empty, and a generated module
  // that is itself called CalculatorModule is not removed again.
  text = remove_starter_module(std::move(text));
  insert_imports(text, modules);
  insert_entries(text, modules);
  return text;
}

Result<void> register_module(const std::filesystem::path& project, const std::vector<ModuleEntry>& modules) {
  const std::filesystem::path file = project / "src" / "app.module.ts";
  std::error_code ec;
  // With the error code this does not throw; a check that fails is reported as not found too.
  if (!std::filesystem::exists(file, ec)) return fail("src/app.module.ts not found");
  auto text = read_text_file(file);
  if (!text) return fail("Failed to read app.module.ts: " + text.error());
  // Checked before anything is written, so a file in another encoding stays untouched.
  if (!is_valid_utf8(*text)) return fail("Failed to read app.module.ts: the file is not valid UTF-8 text");
  auto written = write_text_file(file, register_modules_in_text(std::move(*text), modules));
  if (!written) return fail("Failed to update app.module.ts: " + written.error());
  return {};
}

}  // namespace md::generate_spec
