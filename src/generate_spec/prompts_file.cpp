/*
 * Writes the TypeScript source of a class with a single prompt method. The group name is written
 * in the form each place needs: comment text, single-quoted text or folder name. The stem goes in
 * as it is, so it must already be fit for a class name.
 */
#include "generate_spec/prompts_file.h"

#include "generate_spec/identifier_forms.h"
#include "generate_spec/text_lines.h"
#include "generate_spec/ts_escape.h"

namespace md::generate_spec {

std::string render_prompts_file(std::string_view group, std::string_view stem) {
  // Escaped without its outer quotes, as it lands inside longer literals; an apostrophe in the
  // group name would otherwise end them.
  const std::string quoted_group = ts_single_quoted(group);
  TextLines out;
  out.add("import { PromptDecorator as Prompt, ExecutionContext } from '@quellwork/core';");
  out.add("");
  out.add("/**");
  out.add(" * " + ts_comment_text(group) + " Prompts");
  out.add(" */");
  out.add("export class " + std::string(stem) + "Prompts {");
  out.add("  @Prompt({");
  out.add("    name: '" + module_folder_name(group) + "-help',");
  out.add("    description: 'Help with using the " + quoted_group + " tools',");
  out.add("  })");
  out.add("  async helpPrompt(args: Record<string, unknown>, context: ExecutionContext) {");
  out.add("    return [");
  out.add("      {");
  out.add("        role: 'user' as const,");
  out.add("        content: {");
  out.add("          type: 'text' as const,");
  out.add("          text: 'How can I use the " + quoted_group + " tools?',");
  out.add("        },");
  out.add("      },");
  out.add("    ];");
  out.add("  }");
  out.add("}");
  return out.take();
}

}  // namespace md::generate_spec
