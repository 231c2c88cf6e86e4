// What a tool's listing record says about its widget and about running it as an MCP task.

export type ToolTaskSupport = "forbidden" | "optional" | "required" | (string & {});

type Item = Record<string, unknown>;

const isObject = (value: unknown): value is Item => Boolean(value) && typeof value === "object" && !Array.isArray(value);
const nonEmptyText = (value: unknown): string | undefined => (typeof value === "string" && value !== "" ? value : undefined);

// "forbidden" unless the tool's `execution` names its task support.
export function getToolTaskSupport(tool: unknown): ToolTaskSupport {
  const execution = isObject(tool) ? tool.execution : undefined;
  const support = isObject(execution) ? execution.taskSupport : undefined;
  return typeof support === "string" ? support : "forbidden";
}

// The widget address of a tool, from the first key that holds a text; undefined when none does.
export function getToolOutputTemplate(tool: unknown): string | undefined {
  if (!isObject(tool)) return undefined;
  const meta = isObject(tool._meta) ? tool._meta : {};
  const ui = isObject(meta.ui) ? meta.ui : {};
  const widget = isObject(tool.widget) ? tool.widget : {};
  return (
    nonEmptyText(ui.resourceUri) ??
    nonEmptyText(meta["openai/outputTemplate"]) ??
    nonEmptyText(meta["ui/template"]) ??
    nonEmptyText(widget.route) ??
    nonEmptyText(tool.outputTemplate)
  );
}

export const toolHasWidget = (tool: unknown) => (getToolOutputTemplate(tool)?.trim() ?? "") !== "";
