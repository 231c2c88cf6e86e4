import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ArrowLeft } from "lucide-react";
import { Dialog, IconButton, SelectField, TabPanel, Tabs, TextField, ToastProvider, Tooltip, useToast } from "@/components/ui";
import { tooltipPosition } from "@/components/ui/tooltip";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function DialogHarness({ closeOnBackdrop }: { closeOnBackdrop?: boolean }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button onClick={() => setOpen(true)}>Open</button>
      <Dialog open={open} onClose={() => setOpen(false)} title="Add Server" subtitle="Pick one" closeOnBackdrop={closeOnBackdrop}>
        <input aria-label="Name" />
        <button>Last</button>
      </Dialog>
    </>
  );
}

describe("dialog", () => {
  it("takes focus, keeps Tab inside, and closes on Escape giving focus back", () => {
    render(<DialogHarness />);
    const opener = screen.getByText("Open");
    opener.focus();
    fireEvent.click(opener);
    const dialog = screen.getByRole("dialog", { name: "Add Server" });
    expect(dialog.getAttribute("aria-modal")).toBe("true");
    expect(screen.getByRole("dialog", { description: "Pick one" })).toBe(dialog);
    expect(document.activeElement).toBe(screen.getByLabelText("Name"));

    screen.getByText("Last").focus();
    fireEvent.keyDown(document.activeElement!, { key: "Tab" });
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Close" }));
    fireEvent.keyDown(document.activeElement!, { key: "Tab", shiftKey: true });
    expect(document.activeElement).toBe(screen.getByText("Last"));

    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(opener);
  });

  it.each([
    [undefined, true],
    [false, false],
  ])("a backdrop click with closeOnBackdrop=%s closes it: %s", (closeOnBackdrop, closes) => {
    render(<DialogHarness closeOnBackdrop={closeOnBackdrop} />);
    fireEvent.click(screen.getByText("Open"));
    fireEvent.mouseDown(screen.getByLabelText("Name"));
    expect(screen.queryByRole("dialog")).not.toBeNull();
    fireEvent.mouseDown(screen.getByRole("dialog").parentElement!);
    expect(screen.queryByRole("dialog") === null).toBe(closes);
  });

  it("closes with its close button", () => {
    render(<DialogHarness />);
    fireEvent.click(screen.getByText("Open"));
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

// A wizard whose step button goes with its step, and a second dialog opened from a button that is
// disabled while it opens (focus then falls to the page body).
function SteppedDialogs() {
  const [open, setOpen] = useState(true);
  const [done, setDone] = useState(false);
  const [inner, setInner] = useState(false);
  const [busy, setBusy] = useState(false);
  return (
    <>
      <Dialog open={open} onClose={() => setOpen(false)} title="Wizard">
        {done ? <p>Done</p> : <button onClick={() => setDone(true)}>Finish</button>}
        <button disabled={busy} onClick={() => {
          setBusy(true);
          setInner(true);
        }}>Continue</button>
      </Dialog>
      <Dialog open={inner} onClose={() => {
        setBusy(false);
        setInner(false);
      }} title="Inner">
        <button>Inside</button>
      </Dialog>
    </>
  );
}

describe("dialog steps", () => {
  it("keeps Escape working after the focused element goes with a step, and after a dialog on top closes", async () => {
    render(<SteppedDialogs />);
    const finish = screen.getByText("Finish");
    finish.focus();
    fireEvent.click(finish);
    await act(async () => {});
    expect(screen.getByRole("dialog", { name: "Wizard" }).contains(document.activeElement)).toBe(true);

    const next = screen.getByText("Continue");
    next.focus();
    fireEvent.click(next);
    await act(async () => {});
    expect(screen.getByRole("dialog", { name: "Inner" }).contains(document.activeElement)).toBe(true);
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.queryByRole("dialog", { name: "Inner" })).toBeNull();
    expect(screen.getByRole("dialog", { name: "Wizard" }).contains(document.activeElement)).toBe(true);

    // Escape with the focus on the page body still closes the top dialog.
    (document.activeElement as HTMLElement).blur();
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

function TabsHarness() {
  const [tab, setTab] = useState<"recent" | "zandor" | "other" | "market">("recent");
  const tabs = [
    { id: "recent", label: "Recent" }, { id: "zandor", label: "Zandor Project" },
    { id: "other", label: "Other Project" }, { id: "market", label: "Marketplace" },
  ] as const;
  return (
    <>
      <Tabs id="add" label="Server source" tabs={tabs} value={tab} onChange={setTab} />
      {tabs.map((item) => <TabPanel key={item.id} tabsId="add" value={item.id} current={tab}>{`${item.label} panel`}</TabPanel>)}
    </>
  );
}

describe("icon button", () => {
  // The window measures the boxes; here the classes that decide them: a square button with no side
  // padding, and an icon that never shrinks below its own square.
  it.each([["sm", "h-8 w-8", "h-3.5 w-3.5"], ["md", "h-10 w-10", "h-4 w-4"]] as const)("%s is a square whose icon keeps its size", (size, square, icon) => {
    for (const variant of ["ghost", "secondary"] as const) {
      render(<IconButton icon={ArrowLeft} label={`Back ${variant}`} size={size} variant={variant} />);
      const button = screen.getByRole("button", { name: `Back ${variant}` });
      const classes = button.className.split(" ");
      expect(classes).toEqual(expect.arrayContaining(square.split(" ")));
      expect(classes.filter((c) => /^px-/.test(c))).toEqual([]);
      expect(button.querySelector("svg")!.getAttribute("class")!.split(" ")).toEqual(expect.arrayContaining(["shrink-0", ...icon.split(" ")]));
    }
  });
});

describe("tabs", () => {
  it("move with the arrow keys, Home and End, wrapping, with one tab in the Tab order", () => {
    render(<TabsHarness />);
    const selected = () => screen.getByRole("tab", { selected: true });
    expect(screen.getByRole("tablist", { name: "Server source" })).toBeTruthy();
    selected().focus();
    const steps: Array<[string, string]> = [
      ["ArrowRight", "Zandor Project"], ["End", "Marketplace"], ["ArrowRight", "Recent"], ["ArrowLeft", "Marketplace"],
      ["Home", "Recent"], ["Enter", "Recent"],
    ];
    for (const [key, label] of steps) {
      fireEvent.keyDown(document.activeElement!, { key });
      expect(selected().textContent).toBe(label);
      expect(document.activeElement).toBe(selected());
    }
    expect(screen.getAllByRole("tab").map((tab) => tab.tabIndex)).toEqual([0, -1, -1, -1]);
    expect(screen.getByRole("tabpanel", { name: "Recent" }).textContent).toBe("Recent panel");
    fireEvent.click(screen.getByRole("tab", { name: "Other Project" }));
    expect(screen.getByRole("tabpanel").textContent).toBe("Other Project panel");
  });
});

function ToastButtons() {
  const toast = useToast();
  return (
    <>
      <button onClick={() => toast.show("Saved", { tone: "success" })}>ok</button>
      <button onClick={() => toast.show("Failed", { tone: "error", durationMs: 0 })}>bad</button>
    </>
  );
}

describe("toasts", () => {
  it("show one at a time: a new one replaces the one shown and gets the full time", () => {
    vi.useFakeTimers();
    render(<ToastProvider><ToastButtons /></ToastProvider>);
    fireEvent.click(screen.getByText("ok"));
    expect(screen.getByRole("status").dataset.tone).toBe("success");
    expect(screen.getByRole("status").className).toContain("bg-emerald-600");
    act(() => vi.advanceTimersByTime(3000));
    fireEvent.click(screen.getByText("ok"));
    expect(screen.getAllByRole("status")).toHaveLength(1);
    act(() => vi.advanceTimersByTime(3999));
    expect(screen.getAllByRole("status")).toHaveLength(1);
    act(() => vi.advanceTimersByTime(1));
    expect(screen.queryAllByRole("status")).toHaveLength(0);

    fireEvent.click(screen.getByText("ok"));
    fireEvent.click(screen.getByText("bad"));
    expect(screen.queryByRole("status")).toBeNull();
    expect(screen.getByRole("alert").className).toContain("bg-red-600");
  });

  it("keep an error with no time until it is dismissed", () => {
    vi.useFakeTimers();
    render(<ToastProvider><ToastButtons /></ToastProvider>);
    fireEvent.click(screen.getByText("bad"));
    act(() => vi.advanceTimersByTime(60000));
    expect(screen.getByRole("alert").textContent).toContain("Failed");
    fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    expect(screen.queryByRole("alert")).toBeNull();
  });
});

describe("tooltip and text field", () => {
  it("describe their control for assistive technology", () => {
    render(
      <>
        <Tooltip text="Switch to light theme"><button>Light theme</button></Tooltip>
        <TextField label="URL" hint="The server's address" error="Required" />
      </>,
    );
    const button = screen.getByRole("button", { name: "Light theme" });
    const tip = document.getElementById(button.getAttribute("aria-describedby")!)!;
    expect(tip.hidden).toBe(true);
    fireEvent.focus(button);
    expect(screen.getByRole("tooltip").textContent).toBe("Switch to light theme");
    fireEvent.keyDown(button, { key: "Escape" });
    expect(tip.hidden).toBe(true);

    const field = screen.getByRole("textbox", { name: "URL" });
    expect(field.getAttribute("aria-invalid")).toBe("true");
    expect(screen.getByRole("textbox", { description: "The server's address Required" })).toBe(field);
  });
});

describe("tooltip placement", () => {
  it("draws the bubble above the page, outside any clipping parent", () => {
    render(
      <div style={{ overflow: "auto", width: 40 }} data-testid="clipping">
        <Tooltip text="Switch to dark theme" side="right"><button>Dark theme</button></Tooltip>
      </div>,
    );
    fireEvent.mouseEnter(screen.getByRole("button", { name: "Dark theme" }).parentElement!);
    const tip = screen.getByRole("tooltip");
    expect(screen.getByTestId("clipping").contains(tip)).toBe(false);
    expect(tip.parentElement).toBe(document.body);
    expect(tip.className).toMatch(/\bfixed\b/);
  });

  const trigger = { left: 20, top: 100, right: 220, bottom: 130, width: 200, height: 30 };
  const view = { width: 800, height: 600 };
  it.each([
    ["right of its trigger, centred", "right", trigger, { left: 228, top: 105 }],
    ["above, centred", "top", trigger, { left: 60, top: 72 }],
    ["below, centred", "bottom", trigger, { left: 60, top: 138 }],
    ["inside the window's right edge", "right", { ...trigger, left: 600, right: 780 }, { left: 676, top: 105 }],
    ["inside the window's left and top edges", "top", { ...trigger, left: 0, right: 20, width: 20, top: 5, bottom: 35 }, { left: 4, top: 4 }],
  ] as const)("goes %s", (_, side, box, expected) => {
    expect(tooltipPosition(side, box, { width: 120, height: 20 }, view)).toEqual(expected);
  });
});

describe("select field", () => {
  it("is named by its label, lists the option names and reports the chosen id", () => {
    const onChange = vi.fn();
    const options = [{ id: "flash", name: "Flash v2.5" }, { id: "turbo", name: "Turbo v2.5 (Fastest)" }];
    render(<SelectField label="TTS Model" value="flash" onChange={onChange} options={options} hint="2 models" />);
    const select = screen.getByRole("combobox", { name: /^TTS Model/ }) as HTMLSelectElement;
    expect([...select.options].map((o) => o.textContent)).toEqual(["Flash v2.5", "Turbo v2.5 (Fastest)"]);
    expect(select.value).toBe("flash");
    expect(screen.getByText("2 models")).toBeTruthy();
    fireEvent.change(select, { target: { value: "turbo" } });
    expect(onChange).toHaveBeenCalledWith("turbo");
  });
});
