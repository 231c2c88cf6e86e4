/*
 * Builds the TypeScript source of one module line by line: imports of three classes from sibling
 * files, then a decorated class that lists them as controllers.
 */
#include "generate_spec/module_file.h"

#include "generate_spec/identifier_forms.h"
#include "generate_spec/text_lines.h"
#include "generate_spec/ts_escape.h"

namespace md::generate_spec {

std::string render_module_file(std::string_view group, std::string_view class_stem) {
  const std::string stem(class_stem);
  // The imports point at sibling files, so this must equal the group.folder that
  // write_module_files puts into their names.
  const std::string folder = module_folder_name(group);
  // Escaped because the group's text lands inside single quotes in both lines below.
  const std::string quoted_group = ts_single_quoted(group);
  TextLines out;
  out.add("import { Module } from '@quellwork/core';");
  out.add("import { " + stem + "Tools } from './" + folder + ".tools.js';");
  out.add("import { " + stem + "Resources } from './" + folder + ".resources.js';");
  out.add("import { " + stem + "Prompts } from './" + folder + ".prompts.js';");
  out.add("");
  out.add("@Module({");
  out.add("  name: '" + quoted_group + "',");
  out.add("  description: '" + quoted_group + " module generated from API spec',");
  out.add("  controllers: [" + stem + "Tools, " + stem + "Resources, " + stem + "Prompts],");
  out.add("})");
  out.add("export class " + stem + "Module {}");
  return out.take();
}

}  // namespace md::generate_spec
