import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { OptionPicker } from "@/components/shared";

afterEach(cleanup);

const GROUPS = [
  { label: "Free", options: [{ id: "small", label: "Small Model", badge: "FREE" }] },
  { label: "Premium", options: [{ id: "smart", label: "Smart Model", subLabel: "Careful answers" }] },
];

describe("option picker", () => {
  it.each([
    { value: "gone", placeholder: undefined, shown: "Select an option" },
    { value: "", placeholder: "Choose a model", shown: "Choose a model" },
    { value: "smart", placeholder: undefined, shown: "Smart Model" },
  ])("value $value shows $shown", ({ value, placeholder, shown }) => {
    render(<OptionPicker value={value} onChange={() => {}} groups={GROUPS} placeholder={placeholder} />);
    expect(screen.getByRole("button").textContent).toContain(shown);
  });

  it("lists the groups outside the button, marks the chosen option, chooses and closes; an outside press closes", () => {
    const onChange = vi.fn();
    const { container } = render(<OptionPicker value="smart" onChange={onChange} groups={GROUPS} />);
    fireEvent.click(screen.getByRole("button"));
    const list = screen.getByRole("listbox");
    expect(container.contains(list)).toBe(false);
    expect(screen.getAllByRole("option").map((o) => [o.textContent, o.getAttribute("aria-selected")])).toEqual([
      ["Small ModelFREE", "false"], ["Smart ModelCareful answers", "true"],
    ]);
    fireEvent.click(screen.getAllByRole("option")[0]);
    expect(onChange).toHaveBeenCalledWith("small");
    expect(screen.queryByRole("listbox")).toBeNull();

    fireEvent.click(screen.getByRole("button", { expanded: false }));
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole("listbox")).toBeNull();
  });
});
