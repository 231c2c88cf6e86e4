import { render } from "@testing-library/react";
import { useRef } from "react";
import { describe, expect, it } from "vitest";
import { useCollectedWhenGone } from "@/lib/use-collected-when-gone";

function Form() {
  const holder = useRef<HTMLDivElement>(null);
  useCollectedWhenGone(holder, false);
  return <div ref={holder}><textarea aria-label="field" /></div>;
}

describe("a form that goes with the focus", () => {
  it.each([
    ["in one of its fields gives it up, and the page hears it left once the form is gone", true],
    ["outside it leaves the focus where it is", false],
  ])("%s", async (_, inside) => {
    const outside = document.body.appendChild(document.createElement("input"));
    const { getByLabelText, unmount } = render(<Form />);
    (inside ? getByLabelText("field") : outside).focus();
    const heard: EventTarget[] = [];
    const hear = (event: Event) => heard.push(event.target!);
    document.addEventListener("focusout", hear);
    unmount();
    const whileGoing = heard.length;
    await new Promise((resolve) => setTimeout(resolve));
    document.removeEventListener("focusout", hear);
    expect(document.activeElement).toBe(inside ? document.body : outside);
    expect(heard.slice(whileGoing)).toEqual(inside ? [document.body] : []);
    outside.remove();
  });
});
