import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { ToolApprovalDialog } from "@/components/chat/dialogs/chat-dialogs";
import { ClippedText } from "@/components/ui";
import { useChatScreenStore } from "@/lib/chat";
import { visibleNameText } from "@/lib/visible-name";

afterEach(() => {
  cleanup();
  useChatScreenStore.setState({ pendingApproval: null });
});

// Names that read as "list_files" (or as another name) where hidden characters are drawn as nothing.
const LOOK_ALIKES: Array<[string, string]> = [
  ["list_files", "list_files"],
  ["list\u200b_files", "list<U+200B>_files"],
  ["list_files ", "list_files<U+0020>"],
  ["  list_files", "<U+0020><U+0020>list_files"],
  ["\u202eselif_tsil", "<U+202E>selif_tsil"],
  ["list_\u202eexe.txt", "list_<U+202E>exe.txt"],
  ["list_\u2066files\u2069", "list_<U+2066>files<U+2069>"],
  ["list\u00a0files", "list<U+00A0>files"],
  ["list\u2060_files\ufeff", "list<U+2060>_files<U+FEFF>"],
  ["list_files\ufe0f", "list_files<U+FE0F>"],
  ["list\u{E0041}_files", "list<U+E0041>_files"],
  ["list\n_files\u0007", "list<U+000A>_files<U+0007>"],
  ["list  files", "list  files"],
  ["liste_fichiers_é", "liste_fichiers_é"],
  ["", ""],
];

describe("names shown visibly", () => {
  it.each(LOOK_ALIKES)("%j reads %j", (name, shown) => {
    expect(visibleNameText(name)).toBe(shown);
  });

  it("no two of the look-alikes read alike", () => {
    const shown = LOOK_ALIKES.map(([name]) => visibleNameText(name));
    expect(new Set(shown).size).toBe(shown.length);
  });

  it("a clipped name draws each hidden character as a marked code point and keeps its blanks", () => {
    render(<ClippedText text={"list\u200b_files "} data-testid="name" />);
    const name = screen.getByTestId("name");
    expect(name.textContent).toBe("listU+200B_filesU+0020");
    expect(name.title).toBe("list<U+200B>_files<U+0020>");
    expect(screen.getAllByTestId("hidden-character").map((e) => e.title)).toEqual(["Hidden character U+200B", "Hidden character U+0020"]);
    expect(name.className.split(" ")).toContain("whitespace-pre");
  });

  it("the chat's approval shows the name of the tool that would run with its hidden characters", () => {
    useChatScreenStore.setState({ pendingApproval: { toolName: "list_\u202eexe.txt", arguments: {} } });
    render(<ToolApprovalDialog />);
    expect(screen.getByTestId("approval-tool-name").textContent).toBe("list_U+202Eexe.txt");
  });
});
