import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { TinselgateProfileMenu } from "@/components/cloud";
import { useStudioStore } from "@/lib/stores";

afterEach(() => {
  cleanup();
  useStudioStore.setState({ tinselGateToken: null, tinselGateUser: null });
});

const signIn = () => useStudioStore.setState({
  tinselGateToken: "token",
  tinselGateUser: { id: "user-1234567890abc", email: "zed@example.test", organizations: ["org-1", "org-2"] as never },
  organizations: [{ id: "org-1", name: "First Org" }, { id: "org-2", name: "Second Org" }],
  currentOrganizationId: null,
});

describe("account menu", () => {
  it("signed out offers the sign-in", () => {
    render(<TinselgateProfileMenu compact />);
    expect(screen.getByRole("button").textContent).toContain("Connect to Tinselgate");
  });

  it("compact: shows the user, ticks the first organization when none is current, and switches", () => {
    signIn();
    render(<TinselgateProfileMenu compact dropdownDirection="down" />);
    const row = screen.getByRole("button", { expanded: false });
    expect(row.textContent).toBe("Zzed@example.testzed@example.test");
    fireEvent.click(row);
    fireEvent.click(screen.getByRole("button", { name: /First Org/ }));
    expect(screen.getAllByRole("menuitemradio").map((o) => [o.textContent, o.getAttribute("aria-checked")])).toEqual([
      ["First Org", "true"], ["Second Org", "false"],
    ]);
    fireEvent.click(screen.getAllByRole("menuitemradio")[1]);
    expect(useStudioStore.getState().currentOrganizationId).toBe("org-2");
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("full: the card with the shortened user id, and no sign-out when the question is declined", () => {
    signIn();
    vi.spyOn(window, "confirm").mockReturnValue(false);
    render(<TinselgateProfileMenu />);
    expect(screen.getByText("User ID: user-1234567...")).toBeTruthy();
    expect(screen.getByText("Organizations: 2")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Disconnect" }));
    expect(window.confirm).toHaveBeenCalledWith("Disconnecting will close all projects and sign you out. Continue?");
    expect(useStudioStore.getState().tinselGateToken).toBe("token");
  });
});
