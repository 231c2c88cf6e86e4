/*
 * Builds the text of a TypeScript module line by line in one buffer and returns it, writing no
 * file itself. The group's name is escaped for each place it stands in.
 */
#include "generate_spec/resources_file.h"

#include "generate_spec/identifier_forms.h"
#include "generate_spec/text_lines.h"
#include "generate_spec/ts_escape.h"
#include "util/unicode_case.h"

namespace md::generate_spec {

std::string render_resources_file(std::string_view group, std::string_view stem) {
  const std::string quoted_group = ts_single_quoted(group);
  TextLines out;
  out.add("import { ResourceDecorator as Resource, ExecutionContext } from '@quellwork/core';");
  out.add("");
  out.add("/**");
  out.add(" * " + ts_comment_text(group) + " Resources");
  out.add(" */");
  // `stem` is written unescaped, so it must already be fit to begin a class name: "Users" gives
  // UsersResources.
  out.add("export class " + std::string(stem) + "Resources {");
  out.add("  @Resource({");
  // Lower-cased before it is escaped, so that the case change cannot touch an escape sequence.
  out.add("    uri: '" + ts_single_quoted(unicode_lower(group)) + "://info',");
  out.add("    name: '" + quoted_group + " Information',");
  out.add("    description: 'General information about the " + quoted_group + " module',");
  out.add("    mimeType: 'application/json',");
  out.add("  })");
  out.add("  async infoResource(context: ExecutionContext) {");
  out.add("    return {");
  out.add("      type: 'text' as const,");
  out.add("      text: JSON.stringify({ module: '" + quoted_group + "', status: 'active' }, null, 2),");
  out.add("    };");
  out.add("  }");
  out.add("}");
  return out.take();
}

}  // namespace md::generate_spec
