import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { ToolApprovalDialog } from "@/components/chat/dialogs/chat-dialogs";
import { ClippedText, TitledName } from "@/components/ui";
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
  // Characters that draw as a blank or as no glyph of their own: Hangul fillers, the blank
  // braille pattern, the null notehead, the Khitan filler, private use, unassigned, a lone surrogate.
  ["list_files\u2800", "list_files<U+2800>"],
  ["\u115Flist_files\u1160", "<U+115F>list_files<U+1160>"],
  ["list\u3164_files\uFFA0", "list<U+3164>_files<U+FFA0>"],
  ["list_files\u{1D159}\u{16FE4}", "list_files<U+1D159><U+16FE4>"],
  ["list_files\uE000", "list_files<U+E000>"],
  ["list_files\u0378", "list_files<U+0378>"],
  ["list_files\uD800", "list_files<U+D800>"],
  // A name's own "<", and what is drawn like it, is written as a mark: no name spells another's.
  ["list<U+200B>_files", "list<U+003C>U+200B>_files"],
  ["list\u2039U+200B\u203A_files", "list<U+2039>U+200B\u203A_files"],
  ["list\uFF1CU+200B>_files", "list<U+FF1C>U+200B>_files"],
  ["a<b", "a<U+003C>b"],
  ["list  files", "list  files"],
  ["liste_fichiers_é", "liste_fichiers_é"],
  ["", ""],
];

describe("names shown visibly", () => {
  it.each(LOOK_ALIKES)("%j reads %j", (name, shown) => {
    expect(visibleNameText(name)).toBe(shown);
  });

  it("every one of the blank-drawing characters is drawn as a mark", () => {
    render(<ClippedText text={"list_files\u2800"} data-testid="name" />);
    expect(screen.getByTestId("name").textContent).toBe("list_filesU+2800");
    expect(screen.getAllByTestId("hidden-character")).toHaveLength(1);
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

  it.each([
    ["a title that differs from the name has the name beside it", "list_files", "delete_all", ["list_files", "delete_all"]],
    ["a title that is the name shows once", "list_files", "list_files", ["list_files"]],
    ["no title shows the name", undefined, "list_files", ["list_files"]],
    ["an empty title shows the name", "", "list_files", ["list_files"]],
    ["a title that is no text shows the name", { a: 1 }, "list_files", ["list_files"]],
  ])("%s", (_what, title, name, shown) => {
    render(<p data-testid="heading"><TitledName title={title} name={name} /></p>);
    expect([...screen.getByTestId("heading").children].map((part) => part.textContent)).toEqual(shown);
  });
});
