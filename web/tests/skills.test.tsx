import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { activeSkillsPrompt, droppedFiles, parseSkillMarkdown, readSkillFolder, skillsStorageKey, useSkillStore, type Skill } from "@/lib/skills";
import { SkillsPage } from "@/components/skills";
import { useProjectTabStore, type ProjectRecord } from "@/lib/stores";

// Skills: reading a dropped folder, the SKILL.md header, the per-project lists, saving that fails,
// the active-skills block and the page's dialogs.

const fresh = useSkillStore.getState();
beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  useSkillStore.setState(fresh, true);
});
afterEach(() => {
  cleanup();
  localStorage.clear();
  useProjectTabStore.setState({ tabs: [], activeTabId: null });
});

// A stand-in of the web view's file-system entries: a directory answers its listing in batches.
const fileEntry = (path: string, text: string) => ({
  isFile: true, isDirectory: false, name: path.split("/").pop()!, fullPath: `/${path}`,
  file: (ok: (f: File) => void) => ok(new File([text], path.split("/").pop()!)),
});
interface Entry {
  isFile: boolean;
  isDirectory: boolean;
  name: string;
  fullPath: string;
}
function directoryEntry(path: string, children: Entry[], batch = 100): Entry & { createReader(): unknown } {
  return {
    isFile: false, isDirectory: true, name: path.split("/").pop()!, fullPath: `/${path}`,
    createReader() {
      let at = 0;
      return {
        readEntries(ok: (entries: Entry[]) => void) {
          const next = children.slice(at, at + batch);
          at += next.length;
          queueMicrotask(() => ok(next));
        },
      };
    },
  };
}
const dropItem = (entry: Entry) => ({ webkitGetAsEntry: () => entry }) as unknown as DataTransferItem;

const SKILL_MD = '---\nname: "review-helper"\ndescription: \'Reviews pull requests\'\n---\n\n# Review\nStep one.\n';

describe("reading a skill folder", () => {
  it("keeps every file of a 150-file drop read in batches of 100, with nested folders", async () => {
    const files = Array.from({ length: 149 }, (_, i) => fileEntry(`pack/notes/n${i}.md`, `note ${i}`));
    const folder = directoryEntry("pack", [fileEntry("pack/SKILL.md", SKILL_MD), directoryEntry("pack/notes", files)]);
    const read = await readSkillFolder(await droppedFiles([dropItem(folder)], []));
    expect(read.files).toHaveLength(150);
    expect(new Set(read.files.map((f) => f.name)).size).toBe(150);
    expect(read.folderName).toBe("pack");
    expect(read.skill).toEqual({ name: "review-helper", description: "Reviews pull requests", body: "# Review\nStep one." });
  });

  it("skips a file that cannot be read; loose files give the folder name \"skills\"", async () => {
    const broken = new File(["x"], "broken.md");
    broken.text = () => Promise.reject(new Error("gone"));
    const read = await readSkillFolder([{ file: broken, path: "" }, { file: new File(["plain"], "Skill.MD"), path: "" }]);
    expect(read.files.map((f) => f.name)).toEqual(["Skill.MD"]);
    expect(read.folderName).toBe("skills");
    expect(read.skill?.name).toBe("Untitled Skill");
    expect(console.error).toHaveBeenCalledWith("Failed to read file broken.md:", "gone");
  });

  it.each([
    ["double quotes", '---\nname: "a b"\ndescription: "d"\n---\nbody', { name: "a b", description: "d", body: "body" }],
    ["no header", "# Only body", { name: "Untitled Skill", description: "", body: "# Only body" }],
    ["no name line", "---\ndescription: d\n---\n  text  ", { name: "Untitled Skill", description: "d", body: "text" }],
    ["unclosed header", "---\nname: x\nbody", { name: "Untitled Skill", description: "", body: "---\nname: x\nbody" }],
  ])("front matter with %s", (_, text, parsed) => {
    expect(parseSkillMarkdown(text)).toEqual(parsed);
  });
});

describe("skill store", () => {
  it("keeps one list per project name; alike names share it and a space becomes \"_\"", async () => {
    expect(skillsStorageKey("my app")).toBe("marrowdesk_skills_my_app");
    expect(skillsStorageKey(null)).toBe("marrowdesk_skills_default");
    const store = useSkillStore.getState();
    store.setCurrentProject("my app");
    store.addSkill("one", "", "c", []);
    await Promise.resolve();
    store.setCurrentProject("other");
    expect(useSkillStore.getState().skills).toEqual([]);
    store.setCurrentProject("my app");
    expect(useSkillStore.getState().skills.map((s) => s.name)).toEqual(["one"]);
    expect(useSkillStore.getState().selectedSkillId).toBeNull();
  });

  it("a change made before any list was read joins the stored list instead of replacing it", async () => {
    localStorage.setItem("marrowdesk_skills_default", JSON.stringify([{ id: "old", name: "kept", enabled: true }]));
    useSkillStore.getState().addSkill("new", "", "", []);
    await Promise.resolve();
    const stored = JSON.parse(localStorage.getItem("marrowdesk_skills_default")!) as Skill[];
    expect(stored.map((s) => s.name)).toEqual(["kept", "new"]);
  });

  it("a save that storage refuses keeps the list in memory and says so; the next good save clears it", async () => {
    const store = useSkillStore.getState();
    store.setCurrentProject("p");
    const setItem = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
    });
    store.addSkill("big", "", "x".repeat(10), []);
    await Promise.resolve();
    expect(useSkillStore.getState().skills.map((s) => s.name)).toEqual(["big"]);
    expect(useSkillStore.getState().saveError).toBe("The quota has been exceeded.");
    expect(console.error).toHaveBeenCalledWith("[Skills] Failed to save to storage:", "The quota has been exceeded.");

    setItem.mockRestore();
    store.addSkill("small", "", "", []);
    await Promise.resolve();
    expect(useSkillStore.getState().saveError).toBeNull();
    expect(JSON.parse(localStorage.getItem("marrowdesk_skills_p")!)).toHaveLength(2);
  });

  it("a stored list that cannot be read leaves the list in memory", () => {
    const store = useSkillStore.getState();
    store.setCurrentProject("a");
    store.addSkill("mine", "", "", []);
    localStorage.setItem("marrowdesk_skills_b", "{not json");
    store.setCurrentProject("b");
    expect(useSkillStore.getState().skills.map((s) => s.name)).toEqual(["mine"]);
    expect(console.error).toHaveBeenCalledWith("[Skills] Failed to load from storage:", expect.any(String));
  });

  it("toggling renews updatedAt, selecting does not; removing the selected skill clears the selection", () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date("2026-01-01T00:00:00Z"));
    const store = useSkillStore.getState();
    store.setCurrentProject(null);
    const id = store.addSkill("s", "", "", []);
    vi.setSystemTime(new Date("2026-01-02T00:00:00Z"));
    store.selectSkill(id);
    expect(useSkillStore.getState().skills[0].updatedAt).toBe("2026-01-01T00:00:00.000Z");
    store.toggleSkill(id);
    expect(useSkillStore.getState().skills[0]).toMatchObject({ enabled: false, updatedAt: "2026-01-02T00:00:00.000Z" });
    store.removeSkill(id);
    expect(useSkillStore.getState().selectedSkillId).toBeNull();
    vi.useRealTimers();
  });

  it("composes the active-skills block from the enabled skills only", () => {
    const skill = (name: string, description: string, enabled = true) => ({ name, description, content: `${name} body`, enabled }) as Skill;
    expect(activeSkillsPrompt([skill("off", "", false)])).toBe("");
    expect(activeSkillsPrompt([skill("a", ""), skill("off", "", false), skill("b", "why")])).toBe(
      "\n\n---\n**ACTIVE SKILLS:**\nThe following skills provide additional context and instructions for this conversation.\n\n" +
        "## Skill: a\n\na body\n\n---\n\n## Skill: b\n> why\n\nb body",
    );
  });
});

describe("skills page", () => {
  const project = (name: string) => ({ name, path: `/p/${name}`, hasWidgets: false, widgetsPort: 0, mcpServerPath: "", lastConnected: "" }) as ProjectRecord;

  it("a skill created in the dialog is shown as Markdown, counted active and kept for its project", async () => {
    useProjectTabStore.getState().addTab(project("shop"));
    render(<SkillsPage />);
    fireEvent.click(screen.getByText("Create Skill Manually"));
    const create = screen.getByRole("button", { name: "Create Skill" }) as HTMLButtonElement;
    expect(create.disabled).toBe(true);
    fireEvent.change(screen.getByPlaceholderText("e.g. strategic-product-analysis"), { target: { value: "  planner " } });
    fireEvent.change(screen.getByLabelText("Skill Instructions (Markdown)"), { target: { value: "# Plan\n<img src=x onerror=alert(1)>" } });
    fireEvent.click(create);
    expect(await screen.findByRole("heading", { name: "Plan" })).toBeTruthy();
    expect(document.querySelector("img")).toBeNull();
    expect(screen.getByText("1 active")).toBeTruthy();
    await waitFor(() => expect(JSON.parse(localStorage.getItem("marrowdesk_skills_shop") ?? "[]")).toHaveLength(1));
    expect(useSkillStore.getState().skills[0].name).toBe("planner");
  });

  it("a dropped folder without SKILL.md warns and cannot be uploaded; with one it uploads every file", async () => {
    render(<SkillsPage />);
    fireEvent.click(screen.getByText("Upload Skill Folder"));
    const zone = screen.getByRole("button", { name: "Skill folder drop zone" });
    fireEvent.drop(zone, { dataTransfer: { items: [dropItem(directoryEntry("docs", [fileEntry("docs/a.md", "a")]))], files: [] } });
    expect(await screen.findByText("⚠ No SKILL.md file found in the uploaded folder.")).toBeTruthy();
    expect((screen.getByRole("button", { name: "Upload Skill" }) as HTMLButtonElement).disabled).toBe(true);

    fireEvent.click(screen.getByRole("button", { name: "Forget folder" }));
    const folder = directoryEntry("pack", [fileEntry("pack/SKILL.md", SKILL_MD), fileEntry("pack/ref.txt", "r")]);
    fireEvent.drop(screen.getByRole("button", { name: "Skill folder drop zone" }), { dataTransfer: { items: [dropItem(folder)], files: [] } });
    expect(await screen.findByText("Name: review-helper")).toBeTruthy();
    expect(screen.getByText("~/skills/pack/")).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Upload Skill" })));
    expect(useSkillStore.getState().skills[0]).toMatchObject({ name: "review-helper", content: "# Review\nStep one.", enabled: true });
    expect(useSkillStore.getState().skills[0].files.map((f) => f.name)).toEqual(["SKILL.md", "ref.txt"]);
    expect(screen.getByText("2 files", { exact: false })).toBeTruthy();
  });

  it("the folder picker takes a whole folder with its paths", async () => {
    render(<SkillsPage />);
    fireEvent.click(screen.getByText("Upload Skill Folder"));
    const input = screen.getByLabelText("Skill folder") as HTMLInputElement;
    expect(input.hasAttribute("webkitdirectory")).toBe(true);
    const picked = (path: string, text: string) => Object.assign(new File([text], path.split("/").pop()!), { webkitRelativePath: path });
    fireEvent.change(input, { target: { files: [picked("tools/SKILL.md", SKILL_MD), picked("tools/deep/more.md", "m")] } });
    expect(await screen.findByText("~/skills/tools/")).toBeTruthy();
    expect(screen.getByText("more.md")).toBeTruthy();
  });

  it("shows when saving failed", async () => {
    render(<SkillsPage />);
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("full");
    });
    act(() => void useSkillStore.getState().addSkill("x", "", "", []));
    expect((await screen.findByRole("alert")).textContent).toContain("could not be saved (full)");
  });
});
