import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  buildGenerationConfig, canCreate, canGenerate, collectionCountText, collectionToggleLabel, createdProjectRecord,
  creationHeading, creationPercent, generationProgress, generationStatusMessage, initialFeatures, projectNameFromTitle,
  projectFolderPath, runCreation, runGeneration, takenProjectFolder, selectAll, selectionCountText, selectNone, showsCreationPercent, toggleCollection,
  toggleOperation, type CreationChoices, type GenerationChoices, type GenerationStatus, type LogLine,
} from "@/lib/generate";
import type { ParsedApi, ParsedSpec } from "@/lib/spec-import";
import { fail, installShell } from "./support/fake-shell";

beforeEach(() => {
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  delete window.__MARROWDESK__;
});

const api = (id: string): ParsedApi => ({ id, name: id, method: "GET", path: `/${id}`, baseUrl: "https://x", parameters: [] });

// Two collections; "shared" stands in both: 6 listings of 5 operations.
function sampleSpec(): ParsedSpec {
  const shared = api("shared");
  return {
    id: "s", title: "Shop", baseUrl: "https://x", securitySchemes: {}, source: "openapi",
    collections: [
      { id: "c1", name: "orders", apis: [api("a"), shared, api("b")] },
      { id: "c2", name: "reports", apis: [shared, api("c"), api("d")] },
    ],
  };
}

describe("project name from the title", () => {
  it.each([
    ["My API!", "my-api"],
    ["***", "api-mcp-server"],
    ["", "api-mcp-server"],
    ["--Pet  Store--", "pet-store"],
    ["Grüße API v2", "gr-e-api-v2"],
    ["A".repeat(45), "a".repeat(40)],
    [`${"x".repeat(39)} tail`, `${"x".repeat(39)}-`],
  ])("%j gives %j", (title, name) => expect(projectNameFromTitle(title)).toBe(name));
});

describe("selection", () => {
  it("counts each operation once against every listing, and moves a shared one in both collections", () => {
    const spec = sampleSpec();
    const [orders, reports] = spec.collections;
    let selection = selectAll(spec);
    expect(selection).toEqual(["a", "shared", "b", "c", "d"]);
    expect(selectionCountText(selection, spec)).toBe("5 of 6 selected");
    expect(collectionToggleLabel(selection, orders)).toBe("Deselect all");

    selection = toggleOperation(selection, "shared");
    expect([collectionCountText(selection, orders), collectionCountText(selection, reports)]).toEqual(["2/3", "2/3"]);
    expect(selectionCountText(selection, spec)).toBe("4 of 6 selected");
    expect(collectionToggleLabel(selection, reports)).toBe("Select all");

    selection = toggleCollection(selection, reports);
    expect(selection).toEqual(["a", "b", "c", "d", "shared"]);
    selection = toggleCollection(selection, orders);
    expect(selection).toEqual(["c", "d"]);
    expect(collectionCountText(selection, orders)).toBe("0/3");
    expect(collectionCountText(selection, reports)).toBe("2/3");
    expect(selectionCountText(selectNone(), spec)).toBe("0 of 6 selected");
  });

  it.each([
    ["everything ready", ["a"], "shop", "/home/u", true],
    ["nothing selected", [], "shop", "/home/u", false],
    ["a name of spaces", ["a"], "   ", "/home/u", false],
    ["no location yet", ["a"], "shop", null, false],
  ])("may generate with %s", (_, selection, projectName, location, allowed) => {
    expect(canGenerate({ selection, projectName, location })).toBe(allowed);
  });
});

const line = (text: string, type = "info"): LogLine => ({ text, type, timestamp: 0 });

describe("progress", () => {
  const table: Array<[GenerationStatus, string[], number]> = [
    ["idle", [], 0],
    ["error", ["Generating module for 'pets'..."], 0],
    ["creating", [], 15],
    ["creating", ["Creating base project..."], 15],
    ["creating", ["Generating module for 'pets'..."], 50],
    ["creating", ["✓ Registered all modules"], 70],
    ["creating", ["Generating TypeScript types..."], 80],
    ["creating", ["Verifying type safety..."], 90],
    ["success", ["Project generated successfully!"], 100],
    ["success", ["something else"], 0],
  ];
  it.each(table)("%s after %j is %i %%", (status, texts, percent) => {
    expect(generationProgress(status, texts.map((t) => line(t)))).toBe(percent);
  });

  it.each([
    ["idle", [], "Ready to start"],
    ["creating", [], "Initializing..."],
    ["creating", [line("npm warn", "stderr")], "Processing..."],
    ["creating", [line("Generating module for 'pets' (3 tools)"), line("x", "stdout")], "Generating module: pets"],
    ["creating", [line("Generating module for pets")], "Generating module: ..."],
    ["creating", [line("✓ Generating module for 'pets' done")], "✓ Generating module for 'pets' done"],
    ["creating", [line("Selected 3 APIs"), line("Warning: slow", "warn")], "Selected 3 APIs"],
  ] as Array<[GenerationStatus, LogLine[], string]>)("status %s with %j reads %j", (status, log, message) => {
    expect(generationStatusMessage(status, log)).toBe(message);
  });
});

function choices(overrides: Partial<GenerationChoices> = {}): GenerationChoices {
  const spec = { ...sampleSpec(), globalAuth: { type: "basic" as const } };
  return {
    spec, selection: ["d", "a"], projectName: "  shop-mcp  ", location: "/home/u/projects", author: "  ",
    description: " Orders ", features: initialFeatures(spec), ...overrides,
  };
}

function recorder() {
  const log: LogLine[] = [];
  const steps: string[] = [];
  return {
    log, steps,
    run: {
      setStatus: (status: string) => steps.push(status),
      setPhase: (phase: string) => steps.push(phase),
      clearLog: () => { steps.push("clear"); log.length = 0; },
      appendLog: (entry: LogLine) => log.push(entry),
    },
  };
}

describe("generation run", () => {
  it("sends the model with the choices and logs the run", async () => {
    const { calls } = installShell({
      generate_from_spec: () => ({ success: true, project_path: "/home/u/projects/shop-mcp", project_name: "shop-mcp", error: null }),
    });
    const { log, steps, run } = recorder();
    log.push(line("old run"));
    const outcome = await runGeneration(choices(), run);
    expect(outcome).toEqual({ status: "success", projectPath: "/home/u/projects/shop-mcp", projectName: "shop-mcp" });
    expect(steps).toEqual(["creating", "clear"]);
    expect(log.map((l) => [l.text, l.type])).toEqual([
      ['Generating project "  shop-mcp  " from openapi spec...', "info"],
      ["Selected 2 APIs from 2 collections", "info"],
      ["Project generated successfully!", "info"],
    ]);
    const sent = calls.find(([command]) => command === "generate_from_spec")![1].config as Record<string, unknown>;
    expect(JSON.parse(JSON.stringify(sent))).toEqual({
      spec: choices().spec, selectedApis: ["d", "a"], projectName: "shop-mcp", projectPath: "/home/u/projects",
      description: "Orders",
      features: { auth: "basic", widgets: false, errorHandling: "basic", rateLimiting: false, caching: false, healthChecks: true },
    });
  });

  it.each([
    ["the backend's own text", fail("Project creation failed"), "Project creation failed"],
    ["a result without success", () => ({ success: false, error: null }), "Project generation failed"],
    ["a result with its error", () => ({ success: false, error: "disk full" }), "disk full"],
  ])("ends with an Error line holding %s", async (_, answer, message) => {
    installShell({ generate_from_spec: answer });
    const { log, run } = recorder();
    expect(await runGeneration(choices(), run)).toEqual({ status: "error", message });
    expect(log.at(-1)).toMatchObject({ text: `Error: ${message}`, type: "error" });
  });

  it("fails outside the desktop app with the bridge's text, and does nothing without a selection", async () => {
    const { log, run } = recorder();
    expect(await runGeneration(choices(), run)).toEqual({
      status: "error", message: "Project generation from spec is only available in the desktop app",
    });
    const idle = recorder();
    expect(await runGeneration(choices({ selection: [] }), idle.run)).toBeUndefined();
    expect(idle.steps).toEqual([]);
    expect(log).toHaveLength(3);
  });

  it("config leaves out a blank description too", () => {
    expect("description" in JSON.parse(JSON.stringify(buildGenerationConfig(choices({ description: "" }))))).toBe(false);
    expect("description" in JSON.parse(JSON.stringify(buildGenerationConfig(choices({ description: "\r\n\t " }))))).toBe(false);
  });

  // The backend refuses a description that holds CR, LF or NUL.
  it.each([
    ["line breaks", "Pets\r\nfor sale\nand\rrent", "Pets for sale and rent"],
    ["runs of blanks and tabs", "  Pets \t  for\u00a0 sale ", "Pets for sale"],
    ["blank lines, NUL and line separators", "Pets\n\n\n\u0000for\u2028sale\u0085!", "Pets for sale !"],
  ])("config sends a description with %s on one line", (_, description, sent) => {
    expect(buildGenerationConfig(choices({ description })).description).toBe(sent);
  });
});

describe("project folder", () => {
  it.each([
    ["/home/u", "/home/u/shop"], ["/", "/shop"], ["C:\\Users\\u", "C:\\Users\\u\\shop"], ["C:\\", "C:\\shop"],
  ])("of %s joined with the name is %s", (parent, joined) => {
    expect(projectFolderPath(parent, "shop")).toBe(joined);
  });

  const entry = { name: "a", path: "/p/shop/a", is_dir: false, is_zandor_project: false };
  it.each([
    ["missing", fail("Directory does not exist: /p/shop"), null],
    ["an empty folder", () => ({ current_path: "/p/shop", parent_path: "/p", contents: [] }), null],
    ["a folder with an entry", () => ({ current_path: "/p/shop", parent_path: "/p", contents: [entry] }),
      'A folder named "shop" already exists in /p: choose another name or folder'],
    ["a file", fail("Path is not a directory: /p/shop"), 'A file named "shop" already exists in /p: choose another name or folder'],
    ["unreadable (left to the backend)", fail("Failed to read directory: Permission denied"), null],
  ])("that is %s gives %j", async (_, answer, notice) => {
    installShell({ browse_directory: answer });
    expect(await takenProjectFolder("/p", "shop")).toBe(notice);
  });
});

describe("create-project run", () => {
  const create = (overrides: Partial<CreationChoices> = {}): CreationChoices => ({
    projectName: " weather ", template: "basic", directory: "/home/u", author: "   ", description: "", criticalToolsOk: true,
    ...overrides,
  });

  it("leaves out a blank author, sends the OAuth template as full-featured, and verifies", async () => {
    const { calls } = installShell({
      browse_directory: fail("Directory does not exist: /home/u/weather"),
      create_zandor_project: () => ({ success: true, error: null, project_path: "/home/u/weather", project_name: "weather", node_version: "v20.1.0" }),
      verify_zandor_project: () => true,
    });
    const { log, steps, run } = recorder();
    const outcome = await runCreation(create({ template: "full-featured" }), run);
    expect(outcome).toEqual({ phase: "success", projectPath: "/home/u/weather", projectName: "weather", nodeVersion: "v20.1.0" });
    // The project folder is asked about first: nothing is there.
    expect(calls.map(([command]) => command)).toEqual(["browse_directory", "create_zandor_project", "verify_zandor_project"]);
    expect(calls[0][1]).toEqual({ path: "/home/u/weather" });
    expect(JSON.parse(JSON.stringify(calls[1][1]))).toEqual({ projectName: "weather", template: "full-featured", directory: "/home/u" });
    expect(calls[2]).toEqual(["verify_zandor_project", { projectPath: "/home/u/weather" }]);
    expect(steps).toEqual(["creating", "clear", "verifying", "success"]);
    expect(log.map((l) => l.text)).toEqual([
      'Creating project "weather" with template "full-featured"...', "Verifying project...",
      "Project created and verified successfully!",
    ]);
  });

  it("shows the backend's text when creation or verification fails", async () => {
    installShell({ create_zandor_project: fail("Project directory already exists: /home/u/weather") });
    const { log, steps, run } = recorder();
    expect(await runCreation(create(), run)).toEqual({ phase: "error", message: "Project directory already exists: /home/u/weather" });
    expect(steps).toEqual(["creating", "clear", "error"]);
    expect(log.at(-1)).toMatchObject({ text: "Error: Project directory already exists: /home/u/weather", type: "error" });

    installShell({ create_zandor_project: () => ({ success: true, error: null, project_path: "/p" }), verify_zandor_project: fail("src/index.ts not found") });
    const retry = recorder();
    expect(await runCreation(create(), retry.run)).toEqual({ phase: "error", message: "src/index.ts not found" });
  });

  it.each([
    ["idle", "Ready to create", 0, false],
    ["creating", "Creating project...", 25, true],
    ["verifying", "Verifying project...", 85, true],
    ["success", "Project created successfully!", 100, true],
    ["error", "Project creation failed", 0, false],
  ] as const)("phase %s reads %j at %i %%", (phase, heading, percent, shown) => {
    expect([creationHeading(phase), creationPercent(phase), showsCreationPercent(phase)]).toEqual([heading, percent, shown]);
  });

  it("cannot create without the critical tools, a name or a folder", () => {
    expect(canCreate(create())).toBe(true);
    expect(canCreate(create({ criticalToolsOk: false }))).toBe(false);
    expect(canCreate(create({ projectName: "  " }))).toBe(false);
    expect(canCreate(create({ directory: null }))).toBe(false);
  });
});

it("describes the created project for the opener", () => {
  expect(createdProjectRecord("shop", "/p/shop", new Date(Date.UTC(2026, 0, 2)))).toEqual({
    name: "shop", path: "/p/shop", hasWidgets: false, widgetsPort: 3001, mcpServerPath: "/p/shop",
    connectionType: "zandor", lastConnected: "2026-01-02T00:00:00.000Z",
  });
});
