/*
 * Renders the four sources of a module and then writes them one after another, so every text is
 * complete before the first file changes.
 */
#include "generate_spec/module_files.h"

#include "generate_spec/module_file.h"
#include "generate_spec/prompts_file.h"
#include "generate_spec/resources_file.h"
#include "generate_spec/text_file.h"
#include "generate_spec/tools_file.h"

namespace md::generate_spec {

Result<void> write_module_files(const std::filesystem::path& module_dir, const OperationGroup& group,
                                const GenerationConfig& config, const ProjectEnvironment& environment) {
  const struct {
    const char* kind;
    std::string text;
  } files[] = {
      {"tools", render_tools_file(group, config, environment)},
      {"module", render_module_file(group.name, group.stem)},
      {"resources", render_resources_file(group.name, group.stem)},
      {"prompts", render_prompts_file(group.name, group.stem)},
  };
  for (const auto& file : files) {
    auto written = write_text_file(module_dir / (group.folder + "." + file.kind + ".ts"), file.text);
    // The first failure ends the loop and undoes nothing: when the module file fails, the tools
    // file has already been replaced.
    if (!written) return fail(std::string("Failed to write ") + file.kind + " file: " + written.error());
  }
  return {};
}

}  // namespace md::generate_spec
