import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ToolFormFields } from "@/components/tools/tool-form-fields";
import { formFields, type FormValues } from "@/components/tools/tool-form";
import { SearchablePicker } from "@/components/ui";

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const VALUES = Array.from({ length: 100_000 }, (_, i) => `value_${String(i + 1).padStart(6, "0")}`);

function Picker({ initial = "", onChange = () => {} }: { initial?: string; onChange?: (value: string) => void }) {
  const [value, setValue] = useState(initial);
  return (
    <form data-testid="form">
      <label htmlFor="choice">Choice</label>
      <SearchablePicker id="choice" name="choice" required value={value} options={VALUES} emptyChoice="Select Choice"
        onChange={(chosen) => { setValue(chosen); onChange(chosen); }} />
    </form>
  );
}

const trigger = () => screen.getByRole("button", { name: /Choice|value_/ });
const search = () => screen.getByRole("combobox");
const options = () => screen.queryAllByRole("option");
const activeOption = () => document.getElementById(search().getAttribute("aria-activedescendant")!);

describe("searchable picker", () => {
  it("draws a screenful of 100,000 values, finds one by search and chooses it with Enter", () => {
    const onChange = vi.fn();
    render(<Picker onChange={onChange} />);
    expect(trigger().textContent).toContain("Select Choice");
    fireEvent.click(trigger());
    expect(document.activeElement).toBe(search());
    expect(options().length).toBeGreaterThan(5);
    expect(options().length).toBeLessThan(60);
    expect(options()[0].textContent).toBe("Select Choice");

    fireEvent.change(search(), { target: { value: "VALUE_0999" } });
    expect(screen.getByTestId("picker-count").textContent).toBe("100 of 100,000");
    expect(activeOption()!.textContent).toBe("value_099900");
    fireEvent.keyDown(search(), { key: "ArrowDown" });
    fireEvent.keyDown(search(), { key: "Enter" });
    expect(onChange).toHaveBeenCalledWith("value_099901");
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(document.activeElement).toBe(trigger());
    expect(trigger().textContent).toContain("value_099901");
  });

  it("opens at the chosen value, in view, and closes on Escape or a press outside without choosing", () => {
    vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(320);
    const onChange = vi.fn();
    render(<Picker initial="value_050000" onChange={onChange} />);
    fireEvent.click(trigger());
    expect(activeOption()!.textContent).toBe("value_050000");
    expect(activeOption()!.getAttribute("aria-selected")).toBe("true");
    fireEvent.keyDown(search(), { key: "Escape" });
    expect(screen.queryByRole("listbox")).toBeNull();

    fireEvent.click(trigger());
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(onChange).not.toHaveBeenCalled();
  });

  it("keeps a required form from submitting until a value is chosen", () => {
    render(<Picker />);
    const form = screen.getByTestId("form") as HTMLFormElement;
    expect(form.checkValidity()).toBe(false);
    fireEvent.click(trigger());
    fireEvent.click(within(screen.getByRole("listbox")).getByText("value_000002"));
    expect(form.checkValidity()).toBe(true);
  });
});

describe("a tool form's choice", () => {
  function Form({ choices }: { choices: number }) {
    const fields = formFields({ properties: { pick: { type: "string", enum: Array.from({ length: choices }, (_, i) => i + 1) } } });
    const [values, setValues] = useState<FormValues>({});
    return (
      <>
        <ToolFormFields fields={fields} values={values} onChange={(name, value) => setValues({ ...values, [name]: value })} />
        <output data-testid="values">{JSON.stringify(values)}</output>
      </>
    );
  }

  it.each([[100, "SELECT"], [101, "searchable-picker"]])("of %i values is a %s", (choices, kind) => {
    const { container } = render(<Form choices={choices} />);
    expect(container.querySelector(kind === "SELECT" ? "select" : `[data-testid=${kind}]`)).not.toBeNull();
    expect(container.querySelectorAll("select, [data-testid=searchable-picker]")).toHaveLength(1);
  });

  it("sends the chosen value as text from the picker", () => {
    render(<Form choices={500} />);
    fireEvent.click(screen.getByRole("button", { name: "pick" }));
    fireEvent.change(screen.getByRole("combobox"), { target: { value: "499" } });
    fireEvent.click(within(screen.getByRole("listbox")).getByText("499"));
    expect(JSON.parse(screen.getByTestId("values").textContent!)).toEqual({ pick: "499" });
  });
});
