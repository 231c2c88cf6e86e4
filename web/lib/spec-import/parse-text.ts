// Document text into plain JSON values.
import { parseDocument } from "yaml";

// YAML reads an unquoted version such as 1.0 as a number; these keep the text as written.
const VERSION_PATHS = [["openapi"], ["swagger"], ["info", "version"]];

export function parseYaml(text: string): unknown {
  const document = parseDocument(text);
  if (document.errors.length > 0) throw new Error(document.errors[0].message);
  for (const path of VERSION_PATHS) {
    const node = document.getIn(path, true) as { value?: unknown; source?: unknown } | undefined;
    if (node && typeof node.value === "number" && typeof node.source === "string") document.setIn(path, node.source);
  }
  return document.toJS();
}

export function parseJson(text: string): unknown {
  return JSON.parse(text);
}
