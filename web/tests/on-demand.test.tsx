import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { onDemandPart, prefetchWorkspaceCode } from "@/components/shared/on-demand";

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const Page = ({ title }: { title: string }) => <h1>{title}</h1>;

describe("on-demand parts of the workspace", () => {
  it("are fetched once by the prefetch and then render from their first frame", async () => {
    const load = vi.fn(async () => Page);
    const Part = onDemandPart(load);
    prefetchWorkspaceCode();
    prefetchWorkspaceCode();
    await load.mock.results[0].value;
    await Promise.resolve();

    render(<Part title="Canvas" />);
    expect(screen.getByRole("heading").textContent).toBe("Canvas");
    expect(load).toHaveBeenCalledTimes(1);
  });

  it("render nothing until their code is there, and a failed fetch is tried again by a later mount", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const load = vi.fn<() => Promise<typeof Page>>().mockRejectedValueOnce(new Error("offline")).mockResolvedValue(Page);
    const Part = onDemandPart(load);

    const first = render(<Part title="Sidebar" />);
    expect(first.container.innerHTML).toBe("");
    await vi.waitFor(() => expect(error).toHaveBeenCalledWith("Failed to load a part of the workspace:", expect.any(Error)));
    first.unmount();

    render(<Part title="Sidebar" />);
    expect(await screen.findByRole("heading")).toBeTruthy();
    expect(load).toHaveBeenCalledTimes(2);
  });
});
