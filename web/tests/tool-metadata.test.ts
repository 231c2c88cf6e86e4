import { describe, expect, it } from "vitest";
import { getToolOutputTemplate, getToolTaskSupport, toolHasWidget } from "@/lib/widgets";

describe("tool metadata", () => {
  it.each([
    [{ _meta: { ui: { resourceUri: "ui://widget/a.html" }, "openai/outputTemplate": "ui://widget/b.html" } }, "ui://widget/a.html"],
    [{ _meta: { ui: { resourceUri: 7 }, "openai/outputTemplate": "ui://widget/b.html" } }, "ui://widget/b.html"],
    [{ _meta: { ui: "ui://widget/x.html", "ui/template": "ui://widget/c.html" } }, "ui://widget/c.html"],
    [{ _meta: { "openai/outputTemplate": "" }, widget: { route: "/widgets/d" } }, "/widgets/d"],
    [{ widget: { route: "" }, outputTemplate: "e" }, "e"],
    [{ _meta: null, outputTemplate: "   " }, "   "],
    [{ name: "plain" }, undefined],
    [null, undefined],
  ])("the template of %j is %j", (tool, template) => {
    expect(getToolOutputTemplate(tool)).toBe(template);
    expect(toolHasWidget(tool)).toBe(Boolean(template?.trim()));
  });

  it.each([
    [{ execution: { taskSupport: "required" } }, "required"],
    [{ execution: { taskSupport: "optional" } }, "optional"],
    [{ execution: {} }, "forbidden"],
    [{ execution: "required" }, "forbidden"],
    [{}, "forbidden"],
  ])("the task support of %j is %s", (tool, support) => {
    expect(getToolTaskSupport(tool)).toBe(support);
  });
});
