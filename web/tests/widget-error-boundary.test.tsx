import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { WidgetErrorBoundary } from "@/components/shared";

afterEach(cleanup);

function Broken(): never {
  throw new Error("widget exploded");
}

function Page({ fallback }: { fallback?: string }) {
  const [count, setCount] = useState(0);
  return (
    <div>
      <button onClick={() => setCount(count + 1)}>Clicked {count}</button>
      <WidgetErrorBoundary fallback={fallback && <p>{fallback}</p>}>
        <Broken />
      </WidgetErrorBoundary>
    </div>
  );
}

describe("widget error boundary", () => {
  it.each([["Widget failed"], [undefined]])("a throwing widget leaves the page working (fallback %s)", (fallback) => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    const { container } = render(<Page fallback={fallback} />);
    fireEvent.click(screen.getByRole("button"));
    expect(screen.getByRole("button").textContent).toBe("Clicked 1");
    expect(container.querySelector("p")?.textContent).toBe(fallback);
    expect(logged.mock.calls.some((call) => call[0] === "🚫 Widget error caught by boundary:" && call[1] === "widget exploded")).toBe(true);
  });
});
