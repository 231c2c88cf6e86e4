import fs from "node:fs";
import path from "node:path";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AddServerDialog } from "@/components/add-server";
import { CreateProjectWizard, GenerateMcpAppDialog, GenerateWizard } from "@/components/generate";
import type { SystemEnvironment, ToolRecord } from "@/lib/bridge";
import { INVALID_JSON_FILE, type ParsedApi, type ParsedSpec } from "@/lib/spec-import";
import type { ProjectRecord } from "@/lib/stores";
import { deferred, fail, installShell, type Answers } from "./support/fake-shell";
import { scaled } from "./support/time-scale";

const FIXTURES = path.join(__dirname, "fixtures/spec-import");

beforeEach(() => {
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  delete window.__MARROWDESK__;
});

const HOME = { current_path: "/home/me", parent_path: "/home", contents: [{ name: "work", path: "/home/me/work", is_dir: true, is_zandor_project: false }] };

// The folder commands every wizard starts with, and the editors of step 3.
function shell(answers: Answers) {
  return installShell({
    get_home_dir: () => "/home/me",
    // Only the home folder is there: a new project's folder is not.
    browse_directory: ({ path }) => {
      if (path === HOME.current_path) return HOME;
      throw `Directory does not exist: ${path}`;
    },
    detect_installed_ides: () => [{ id: "vscode", name: "VS Code", installed: true, path: null }],
    open_in_ide: () => null,
    ...answers,
  });
}

// The home folder with a project folder "taken" that holds a file and an empty folder "empty".
const withProjectFolders: Answers = {
  browse_directory: ({ path }) => {
    if (path === HOME.current_path) return HOME;
    const contents = path === "/home/me/taken" ? [{ name: "package.json", path: `${path}/package.json`, is_dir: false, is_zandor_project: false }] : [];
    if (path === "/home/me/taken" || path === "/home/me/empty") return { current_path: path, parent_path: "/home/me", contents };
    throw `Directory does not exist: ${path}`;
  },
};
const TAKEN = 'Error: A folder named "taken" already exists in /home/me: choose another name or folder';

const cliLine = (line: string, stream_type = "info") => ({ line, stream_type, timestamp: 1 });
const logLines = () => Array.from(screen.getByTestId("cli-output").querySelectorAll("[data-kind]")).map((l) => l.textContent);
const button = (name: string | RegExp) => screen.getByRole("button", { name }) as HTMLButtonElement;

const api = (id: string, extra: Partial<ParsedApi> = {}): ParsedApi =>
  ({ id, name: id, method: "GET", path: `/${id}`, baseUrl: "https://x", parameters: [], ...extra });

// "shared" stands in both collections: 6 listings of 5 operations.
function sampleSpec(): ParsedSpec {
  const shared = api("shared", { method: "DELETE", auth: { type: "bearer" } });
  return {
    id: "spec", title: "My API!", description: "Orders and reports", baseUrl: "https://x", securitySchemes: {}, source: "openapi",
    globalAuth: { type: "basic" },
    collections: [
      { id: "c1", name: "orders", apis: [api("a"), shared, api("b", { deprecated: true })] },
      { id: "c2", name: "reports", apis: [shared, api("c"), api("d")] },
    ],
  };
}

describe("generate wizard", { timeout: scaled(30_000) }, () => {
  function open(answers: Answers) {
    const calls = shell(answers);
    const onProjectCreated = vi.fn<(record: ProjectRecord) => void>();
    const onClose = vi.fn();
    render(<GenerateWizard spec={sampleSpec()} onClose={onClose} onProjectCreated={onProjectCreated} />);
    return { ...calls, onProjectCreated, onClose };
  }

  it("starts with everything chosen, counts a shared operation once, and needs a selection and a name", async () => {
    open({});
    await screen.findByText("/home/me");
    expect(screen.getByTestId("selection-count").textContent).toBe("5 of 6 selected");
    expect((screen.getByLabelText(/Project Name/) as HTMLInputElement).value).toBe("my-api");
    expect((screen.getByLabelText("Description") as HTMLInputElement).value).toBe("Orders and reports");
    // The document's own scheme stays chosen though the list does not offer it.
    expect((screen.getByLabelText("Authentication") as HTMLSelectElement).value).toBe("basic");
    expect(screen.getAllByLabelText("Requires auth")).toHaveLength(2);
    expect(screen.getByText("deprecated")).toBeTruthy();

    // The shared operation leaves both collections at once: one click on its row, not two.
    fireEvent.click(screen.getAllByLabelText("DELETE /shared")[1]);
    expect(screen.getByTestId("selection-count").textContent).toBe("4 of 6 selected");
    expect(screen.getAllByText("2/3")).toHaveLength(2);
    expect(screen.getAllByRole("button", { name: "Select all" })).toHaveLength(2);

    expect(button("Generate Project").disabled).toBe(false);
    fireEvent.change(screen.getByLabelText(/Project Name/), { target: { value: "   " } });
    expect(button("Generate Project").disabled).toBe(true);
    fireEvent.change(screen.getByLabelText(/Project Name/), { target: { value: "shop" } });
    fireEvent.click(button("None"));
    expect(screen.getByTestId("selection-count").textContent).toBe("0 of 6 selected");
    expect(button("Generate Project").disabled).toBe(true);
    fireEvent.click(button("Select All"));
    expect(button("Generate Project").disabled).toBe(false);
  });

  it("streams the generator's lines with their progress, then offers the project", async () => {
    const answer = deferred<unknown>();
    const { calls, emit, onProjectCreated, onClose } = open({ generate_from_spec: () => answer.promise });
    await screen.findByText("/home/me");
    fireEvent.click(screen.getByRole("checkbox", { name: /Response Caching/ }));
    fireEvent.click(button("Generate Project"));
    expect(screen.getByText('Click "Start" to begin project generation...')).toBeTruthy();
    expect(screen.getByTestId("run-status").textContent).toBe("Ready to start");
    fireEvent.click(button("Start"));

    await waitFor(() => expect(calls.some(([command]) => command === "generate_from_spec")).toBe(true));
    expect(button("Back").disabled).toBe(true);
    expect(screen.getByText("Processing...")).toBeTruthy();
    const [, { config }] = calls.find(([command]) => command === "generate_from_spec")!;
    expect(config).toMatchObject({
      selectedApis: ["a", "shared", "b", "c", "d"], projectName: "my-api", projectPath: "/home/me", description: "Orders and reports",
      features: { auth: "basic", caching: true, healthChecks: true, errorHandling: "basic" },
    });
    // Through the shell's JSON a blank author is absent, and the backend's default applies.
    expect(JSON.parse(JSON.stringify(config))).not.toHaveProperty("author");

    const steps: Array<[string, string, string]> = [
      ["Generating module for 'orders'...", "50%", "Generating module: orders"],
      ["✓ Generated module 'orders'", "15%", "✓ Generated module 'orders'"],
      ["Registered all modules", "70%", "Registered all modules"],
      ["Verifying type safety...", "90%", "Verifying type safety..."],
    ];
    for (const [line, percent, status] of steps) {
      act(() => emit("cli-output", cliLine(line)));
      expect([screen.getByTestId("run-percent").textContent, screen.getByTestId("run-status").textContent]).toEqual([percent, status]);
    }
    act(() => emit("cli-output", cliLine("npm warn something", "stderr")));
    expect(screen.getByTestId("run-status").textContent).toBe("Verifying type safety...");

    await act(async () => answer.resolve({ success: true, project_path: "/home/me/my-api", project_name: "my-api", error: null }));
    await screen.findByText("Project Created!");
    expect(screen.getByText("5 tools generated")).toBeTruthy();
    expect(await screen.findByText("~/my-api")).toBeTruthy();
    await screen.findByRole("button", { name: "VS Code" });

    fireEvent.click(button("Open in Marrowdesk"));
    expect(onProjectCreated.mock.calls[0][0]).toMatchObject({
      name: "my-api", path: "/home/me/my-api", mcpServerPath: "/home/me/my-api", connectionType: "zandor", hasWidgets: false, widgetsPort: 3001,
    });
    expect(onClose).toHaveBeenCalled();
  });

  it("shows and sends a multi-line description on one line", async () => {
    const { calls } = shell({ generate_from_spec: () => ({ success: true, project_path: "/home/me/my-api", project_name: "my-api", error: null }) });
    render(<GenerateWizard spec={{ ...sampleSpec(), description: "Orders\r\nand  reports\n\n# Usage\n\tcall it" }} onClose={vi.fn()} onProjectCreated={vi.fn()} />);
    await screen.findByText("/home/me");
    const field = screen.getByLabelText("Description") as HTMLInputElement;
    expect(field.value).toBe("Orders and reports # Usage call it");
    fireEvent.click(button("Generate Project"));
    fireEvent.click(button("Start"));
    await screen.findByText("Project Created!");
    const [, { config }] = calls.find(([command]) => command === "generate_from_spec")!;
    expect((config as { description: string }).description).toBe("Orders and reports # Usage call it");
  });

  it.each([
    ["the backend's own text", fail("Failed to start npx: the project name cannot be passed safely (it begins with \"-\")"),
      "Error: Failed to start npx: the project name cannot be passed safely (it begins with \"-\")"],
    ["a result without success", () => ({ success: false, error: null }), "Error: Project generation failed"],
  ])("ends a failed run with %s, keeps step 2 and offers Retry", async (_, generate, text) => {
    open({ generate_from_spec: generate });
    await screen.findByText("/home/me");
    fireEvent.click(button("Generate Project"));
    fireEvent.click(button("Start"));
    await screen.findByText(text);
    expect(screen.getByTestId("run-heading").textContent).toBe("Generation Failed");
    expect(screen.getByTestId("run-percent").textContent).toBe("0%");
    fireEvent.click(button("Retry"));
    await waitFor(() => expect(logLines().filter((l) => l === text)).toHaveLength(1));
    expect(logLines()[0]).toBe('Generating project "my-api" from openapi spec...');
  });

  it("refuses a project folder that holds something before generating, and uses an empty one", async () => {
    const { calls } = open({ ...withProjectFolders, generate_from_spec: ({ config }) => {
      const { projectPath, projectName } = config as { projectPath: string; projectName: string };
      return { success: true, project_path: `${projectPath}/${projectName}`, project_name: projectName, error: null };
    } });
    await screen.findByText("/home/me");
    fireEvent.change(screen.getByLabelText(/Project Name/), { target: { value: "taken" } });
    fireEvent.click(button("Generate Project"));
    fireEvent.click(button("Start"));
    await screen.findByText(TAKEN);
    expect(screen.getByTestId("run-heading").textContent).toBe("Generation Failed");
    expect(calls.some(([command]) => command === "generate_from_spec")).toBe(false);

    fireEvent.click(button("Back"));
    fireEvent.change(screen.getByLabelText(/Project Name/), { target: { value: "empty" } });
    fireEvent.click(button("Generate Project"));
    fireEvent.click(button("Retry"));
    await screen.findByText("Project Created!");
  });
});

function environment(criticalOk: boolean, status = "All tools ready"): SystemEnvironment {
  const tool = (name: string, installed = true): ToolRecord => ({ name, installed, version: "1", path: null, critical: false });
  return {
    nodejs: tool("Node.js", criticalOk), npm: tool("npm"), npx: tool("npx"), python3: tool("Python3", false), uv: tool("uv"),
    vscode: tool("VS Code"), cursor: tool("Cursor", false), antigravity: tool("Antigravity"), overall_status: status, critical_tools_ok: criticalOk,
  };
}

describe("create-project wizard", { timeout: scaled(30_000) }, () => {
  function open(answers: Answers) {
    const calls = shell({ check_system_environment: () => environment(true), ...answers });
    const onProjectCreated = vi.fn<(record: ProjectRecord) => void>();
    render(<CreateProjectWizard open onClose={() => {}} onProjectCreated={onProjectCreated} />);
    return { ...calls, onProjectCreated };
  }

  it("cannot leave the details without Node.js, and shows no strip when the check fails", async () => {
    open({ check_system_environment: () => environment(false, "Node.js missing") });
    await screen.findByText("/home/me");
    expect((await screen.findByTestId("environment-strip")).dataset.tone).toBe("critical");
    fireEvent.change(screen.getByLabelText(/Project Name/), { target: { value: "shop" } });
    expect(button("Create Project").disabled).toBe(true);
    cleanup();

    open({ check_system_environment: fail("probe failed") });
    await screen.findByText("/home/me");
    fireEvent.change(screen.getByLabelText(/Project Name/), { target: { value: "shop" } });
    await waitFor(() => expect(screen.queryByTestId("environment-strip")).toBeNull());
    expect(button("Create Project").disabled).toBe(true);
  });

  it("creates with the chosen template, leaves a blank author out, logs every cli-output line and opens the project", async () => {
    const verified = deferred<boolean>();
    const { calls, emit, onProjectCreated } = open({
      create_zandor_project: () => {
        emit("cli-output", cliLine("Scaffolding shop", "stdout"));
        emit("cli-output", cliLine("npm warn deprecated glob", "stderr"));
        return { success: true, error: null, project_path: "/home/me/shop", project_name: "shop", node_version: "v22.1.0" };
      },
      verify_zandor_project: () => {
        emit("cli-output", cliLine("Verifying project..."));
        return verified.promise;
      },
    });
    await screen.findByText("All tools ready");
    await screen.findByText("/home/me");
    fireEvent.click(screen.getByRole("button", { name: /OAuth/ }));
    fireEvent.change(screen.getByLabelText(/Project Name/), { target: { value: " shop " } });
    fireEvent.change(screen.getByLabelText("Author"), { target: { value: "   " } });
    fireEvent.change(screen.getByLabelText("Description"), { target: { value: " A shop " } });
    fireEvent.click(button("Create Project"));
    expect(screen.getByText('Click "Start" to begin project creation...')).toBeTruthy();
    // A line of any other run while the wizard is open is logged too; "Start" clears it.
    act(() => emit("cli-output", cliLine("elsewhere")));
    expect(logLines()).toEqual(["elsewhere"]);
    fireEvent.click(button("Start"));

    await screen.findByRole("heading", { name: "Verifying project..." });
    const [, args] = calls.find(([command]) => command === "create_zandor_project")!;
    expect(args).toEqual({ projectName: "shop", template: "full-featured", directory: "/home/me", author: undefined, description: "A shop" });
    // The wizard's own line and the backend's.
    expect(logLines()).toEqual([
      'Creating project "shop" with template "full-featured"...', "Scaffolding shop", "npm warn deprecated glob",
      "Verifying project...", "Verifying project...",
    ]);
    expect(screen.getByTestId("run-percent").textContent).toBe("85%");
    await act(async () => verified.resolve(true));
    await screen.findByText("Project Created!");
    expect(screen.getByText("v22.1.0")).toBeTruthy();
    fireEvent.click(button("Open in Marrowdesk"));
    expect(onProjectCreated.mock.calls[0][0]).toMatchObject({ name: "shop", path: "/home/me/shop", connectionType: "zandor", widgetsPort: 3001 });
  });

  it("shows the backend's refusal and clears the log on Retry; Back keeps the values", async () => {
    const refusal = "Failed to start npx: the author cannot be passed safely (it begins with \"-\")";
    const { calls } = open({ create_zandor_project: fail(refusal) });
    await screen.findByText("/home/me");
    fireEvent.change(screen.getByLabelText(/Project Name/), { target: { value: "shop" } });
    fireEvent.change(screen.getByLabelText("Author"), { target: { value: "-x" } });
    fireEvent.click(button("Create Project"));
    fireEvent.click(button("Start"));
    await screen.findByText(`Error: ${refusal}`);
    expect(screen.getByRole("heading", { name: "Project creation failed" })).toBeTruthy();
    expect(screen.queryByTestId("run-percent")).toBeNull();

    fireEvent.click(button("Retry"));
    await waitFor(() => expect(calls.filter(([command]) => command === "create_zandor_project")).toHaveLength(2));
    await waitFor(() => expect(logLines()).toEqual(['Creating project "shop" with template "basic"...', `Error: ${refusal}`]));

    fireEvent.click(button("Back"));
    expect((screen.getByLabelText("Author") as HTMLInputElement).value).toBe("-x");
    expect(screen.getByText("/home/me")).toBeTruthy();
  });

  it("refuses a project folder that holds something before creating, and uses an empty one", async () => {
    const { calls } = open({
      ...withProjectFolders,
      create_zandor_project: ({ projectName }) =>
        ({ success: true, error: null, project_path: `/home/me/${projectName}`, project_name: projectName, node_version: "v22.1.0" }),
      verify_zandor_project: () => true,
    });
    await screen.findByText("/home/me");
    fireEvent.change(screen.getByLabelText(/Project Name/), { target: { value: "taken" } });
    await waitFor(() => expect(button("Create Project").disabled).toBe(false));
    fireEvent.click(button("Create Project"));
    fireEvent.click(button("Start"));
    await screen.findByText(TAKEN);
    expect(calls.some(([command]) => command === "create_zandor_project")).toBe(false);

    fireEvent.click(button("Back"));
    fireEvent.change(screen.getByLabelText(/Project Name/), { target: { value: "empty" } });
    fireEvent.click(button("Create Project"));
    fireEvent.click(button("Retry"));
    await screen.findByText("Project Created!");
  });
});

it("the add-server dialog's Create App opens the create wizard over it", async () => {
  shell({ check_system_environment: () => environment(true) });
  render(<AddServerDialog open onClose={() => {}} onConnect={() => {}} />);
  fireEvent.click(screen.getByRole("tab", { name: "Zandor Project" }));
  fireEvent.click(button("Create App"));
  const wizard = await screen.findByRole("dialog", { name: "Create MCP Project" });
  await within(wizard).findByText("/home/me");
  fireEvent.click(within(wizard).getByRole("button", { name: "Cancel" }));
  expect(screen.queryByRole("dialog", { name: "Create MCP Project" })).toBeNull();
  expect(screen.getByRole("dialog", { name: "Add Server" })).toBeTruthy();
}, scaled(30_000));

describe("Generate MCP App dialog", { timeout: scaled(30_000) }, () => {
  const postman = () => new File([fs.readFileSync(path.join(FIXTURES, "postman21-folders.json"))], "team.json", { type: "application/json" });

  function open() {
    shell({});
    const onProjectCreated = vi.fn<(record: ProjectRecord) => void>();
    const onClose = vi.fn();
    render(<GenerateMcpAppDialog open onClose={onClose} onProjectCreated={onProjectCreated} />);
    return { onProjectCreated, onClose };
  }
  const dropZone = () => screen.getByTestId("postman-drop-zone");
  const urlField = () => screen.getByPlaceholderText("https://api.example.com/swagger.json");
  const choose = (file: File) => fireEvent.change(screen.getByTestId("postman-file-input"), { target: { files: [file] } });

  it("opens on API to MCP; a URL hides the drop zone and a file hides the URL", () => {
    open();
    expect(screen.getByRole("tab", { name: "API to MCP", selected: true })).toBeTruthy();
    expect(screen.getByText("OR")).toBeTruthy();
    expect(screen.getByText("Enter a URL or upload a file to continue")).toBeTruthy();

    fireEvent.change(screen.getByPlaceholderText("https://api.example.com/swagger.json"), { target: { value: "http://127.0.0.1:9/a.json" } });
    expect(screen.queryByTestId("postman-drop-zone")).toBeNull();
    expect(screen.queryByText("OR")).toBeNull();
    expect(button("Continue with Swagger")).toBeTruthy();

    fireEvent.change(screen.getByPlaceholderText("https://api.example.com/swagger.json"), { target: { value: "" } });
    choose(postman());
    expect(within(dropZone()).getByText("team.json")).toBeTruthy();
    expect(screen.queryByPlaceholderText("https://api.example.com/swagger.json")).toBeNull();
    expect(button("Continue with File")).toBeTruthy();
    fireEvent.click(button("Remove"));
    expect(screen.getByText("Click to upload or drag and drop")).toBeTruthy();
  });

  it("starts the read on Enter in the address field, and not while it is empty", async () => {
    open();
    fireEvent.keyDown(urlField(), { key: "Enter" });
    await act(async () => {});
    expect(screen.getByTestId("import-error").textContent).toBe("");
    fireEvent.change(urlField(), { target: { value: "http://127.0.0.1:9/a.json" } });
    fireEvent.keyDown(urlField(), { key: "Enter" });
    await waitFor(() => expect(screen.getByTestId("import-error").textContent).toMatch(/^Failed to fetch OpenAPI spec: http:\/\/127\.0\.0\.1:9\/a\.json could not be reached/));
  });

  it("says which files it reads, refuses a dropped .yaml file with why, and takes a .json one", () => {
    open();
    expect(within(dropZone()).getByTestId("accepted-files").textContent).toBe("Supports Postman Collection v2.0/v2.1, OpenAPI 3.x and Swagger 2.0 as JSON");
    const yaml = new File(["openapi: 3.0.0"], "api.yaml");
    fireEvent.drop(dropZone(), { dataTransfer: { files: [yaml] } });
    expect(screen.getByText("Click to upload or drag and drop")).toBeTruthy();
    expect(screen.getByText("Enter a URL or upload a file to continue")).toBeTruthy();
    expect(screen.getByTestId("refused-file").textContent).toBe("api.yaml is not a JSON file: a YAML document is read from its URL");
    fireEvent.drop(dropZone(), { dataTransfer: { files: [postman()] } });
    expect(within(dropZone()).getByText("team.json")).toBeTruthy();
    fireEvent.click(button("Remove"));
    expect(screen.queryByTestId("refused-file")).toBeNull();
  });

  it("reads an OpenAPI document dropped as a file", async () => {
    open();
    const openapi = new File([JSON.stringify({ openapi: "3.0.0", info: { title: "Pets" }, paths: { "/pets": { get: {} } } })], "pets.json");
    fireEvent.drop(dropZone(), { dataTransfer: { files: [openapi] } });
    fireEvent.click(button("Continue with File"));
    const wizard = await screen.findByRole("dialog", { name: "Generate from API Spec" });
    expect(within(wizard).getByText(/• openapi$/)).toBeTruthy();
  });

  it("shows why a file cannot be read, keeps it, and opens the wizard on one that can", async () => {
    open();
    choose(new File(["{ nope"], "broken.json"));
    fireEvent.click(button("Continue with File"));
    await waitFor(() => expect(screen.getByTestId("import-error").textContent).toBe(INVALID_JSON_FILE));
    expect(within(dropZone()).getByText("broken.json")).toBeTruthy();

    choose(postman());
    fireEvent.click(button("Continue with File"));
    const wizard = await screen.findByRole("dialog", { name: "Generate from API Spec" });
    expect(within(wizard).getByText(/• postman$/)).toBeTruthy();
    expect(screen.getByTestId("import-error").textContent).toBe("");
    fireEvent.click(within(wizard).getByRole("button", { name: "Cancel" }));
    expect(screen.queryByRole("dialog", { name: "Generate from API Spec" })).toBeNull();
    expect(within(dropZone()).getByText("team.json")).toBeTruthy();
  });

  it.each([
    ["another file", () => choose(new File(["{ nope"], "broken.json")), () => choose(postman())],
    ["another address", () => fireEvent.change(urlField(), { target: { value: "http://127.0.0.1:9/a.json" } }),
      () => fireEvent.change(urlField(), { target: { value: "http://127.0.0.1:9/b.json" } })],
  ])("clears the last read's failure when %s is chosen", async (_, first, next) => {
    open();
    first();
    fireEvent.click(screen.getByRole("button", { name: /^Continue with/ }));
    await waitFor(() => expect(screen.getByTestId("import-error").textContent).not.toBe(""));
    next();
    expect(screen.getByTestId("import-error").textContent).toBe("");
  });

  it("keeps the chosen integration's Continue inert, and Create App opens the create wizard", async () => {
    shell({ check_system_environment: () => environment(true) });
    render(<GenerateMcpAppDialog open onClose={() => {}} onProjectCreated={() => {}} />);
    fireEvent.click(screen.getByRole("tab", { name: "Marketplace" }));
    expect(button("Continue").disabled).toBe(true);
    fireEvent.click(button(/Stripe/));
    expect(button("Continue").disabled).toBe(false);
    fireEvent.click(screen.getByRole("tab", { name: "Create App" }));
    fireEvent.click(button("Create Zandor Project"));
    expect(await screen.findByRole("dialog", { name: "Create MCP Project" })).toBeTruthy();
  });
});
