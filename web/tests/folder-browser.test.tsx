import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { FolderBrowser } from "@/components/folder-browser";
import type { DirectoryListing } from "@/lib/bridge";
import { deferred, fail, installShell, quietConsole } from "./support/fake-shell";

const dir = (name: string, parent: string, project = false) =>
  ({ name, path: `${parent}/${name}`, is_dir: true, is_zandor_project: project });
const file = (name: string, parent: string) => ({ name, path: `${parent}/${name}`, is_dir: false, is_zandor_project: false });

const LISTINGS: Record<string, DirectoryListing> = {
  "/home/me": {
    current_path: "/home/me", parent_path: "/home",
    contents: [file("notes.txt", "/home/me"), dir("zeta", "/home/me"), dir("shop", "/home/me", true), dir("Alpha", "/home/me")],
  },
  "/home/me/Alpha": { current_path: "/home/me/Alpha", parent_path: "/home/me", contents: [] },
  "/home/me/projects": { current_path: "/home/me/projects", parent_path: "/home/me", contents: [dir("one", "/home/me/projects")] },
  "/home": { current_path: "/home", parent_path: "/", contents: [dir("me", "/home")] },
  "/": { current_path: "/", parent_path: null, contents: [dir("home", "")] },
};

function shell(overrides: Record<string, (args: Record<string, unknown>) => unknown> = {}) {
  return installShell({
    get_home_dir: () => "/home/me",
    browse_directory: ({ path }) => {
      const listing = LISTINGS[path as string];
      if (!listing) throw `Directory does not exist: ${path}`;
      return listing;
    },
    ...overrides,
  });
}

const rowNames = () => screen.getAllByRole("listitem").map((item) => item.textContent);

afterEach(() => {
  cleanup();
  delete window.__MARROWDESK__;
});

describe("folder browser", () => {
  it("starts at home, orders folders first by name, enters folders and selects projects", async () => {
    shell();
    const onSelect = vi.fn();
    render(<FolderBrowser mode="project" onSelectProject={onSelect} />);
    await waitFor(() => expect(rowNames()).toEqual(["Alpha", "shopQuellWork", "zeta", "notes.txt"]));
    expect(screen.getByTitle("/home/me")).toBeTruthy();

    fireEvent.click(screen.getByText("notes.txt"));
    fireEvent.click(screen.getByText("shop"));
    expect(onSelect).toHaveBeenLastCalledWith(expect.objectContaining({ path: "/home/me/shop" }));
    expect(screen.getByRole("button", { pressed: true }).textContent).toContain("shop");

    fireEvent.click(screen.getByText("Alpha"));
    await screen.findByText("Empty directory");
    expect(onSelect).toHaveBeenLastCalledWith(null);
    fireEvent.click(screen.getByRole("button", { name: "Go up" }));
    await screen.findByText("zeta");
    fireEvent.click(screen.getByRole("button", { name: "Projects" }));
    await screen.findByText("one");
    expect(screen.getByTitle("/home/me/projects")).toBeTruthy();
  });

  it("shows the backend's own error text and browses the root without a home", async () => {
    const { calls } = shell({ get_home_dir: fail("Could not find home directory") });
    render(<FolderBrowser mode="project" />);
    await screen.findByText("home");
    expect(calls.filter(([command]) => command === "browse_directory").map(([, args]) => args)).toEqual([{ path: "/" }]);
    expect(screen.queryByRole("button", { name: "Go up" })).toBeNull();
    // A quick location needs the home folder: without it nothing changes.
    fireEvent.click(screen.getByRole("button", { name: "Documents" }));
    await act(async () => {});
    expect(calls.filter(([command]) => command === "browse_directory")).toHaveLength(1);
  });

  it("replaces the list by a failed listing's message", async () => {
    shell();
    render(<FolderBrowser mode="project" />);
    fireEvent.click(await screen.findByRole("button", { name: "Work" }));
    expect((await screen.findByRole("alert")).textContent).toBe("Directory does not exist: /home/me/work");
    expect(screen.queryAllByRole("listitem")).toHaveLength(0);
  });

  it("shows only the latest of two listings", async () => {
    const slow = deferred<DirectoryListing>();
    shell({
      browse_directory: ({ path }) => (path === "/home/me" ? slow.promise : LISTINGS[path as string]),
    });
    render(<FolderBrowser mode="project" />);
    fireEvent.click(screen.getByRole("button", { name: "Projects" }));
    await screen.findByText("one");
    await act(async () => slow.resolve(LISTINGS["/home/me"]));
    expect(rowNames()).toEqual(["one"]);
  });

  it("in the wizards the folder shown is the choice and projects are not entered", async () => {
    const { calls } = shell();
    const onLocation = vi.fn();
    render(<FolderBrowser mode="parent" onLocationChange={onLocation} />);
    await screen.findByText("shop");
    expect(onLocation).toHaveBeenLastCalledWith("/home/me");
    expect(screen.queryByText("QuellWork")).toBeNull();
    expect(screen.queryByRole("button", { name: "Work" })).toBeNull();
    fireEvent.click(screen.getByText("shop"));
    await act(async () => {});
    expect(calls.filter(([command]) => command === "browse_directory")).toHaveLength(1);
    expect(screen.queryByRole("button", { pressed: true })).toBeNull();
  });

  it("outside the desktop application lists nothing and asks the backend nothing", async () => {
    quietConsole();
    const fetchSpy = vi.spyOn(globalThis, "fetch");
    render(<FolderBrowser mode="parent" />);
    for (const name of ["Home", "Projects", "Documents"]) fireEvent.click(screen.getAllByRole("button", { name })[0]);
    await act(async () => {});
    expect(screen.getByText("Empty directory")).toBeTruthy();
    expect(screen.queryByRole("alert")).toBeNull();
    expect(screen.getByTitle("~")).toBeTruthy();
    expect(fetchSpy).not.toHaveBeenCalled();
    for (const method of ["log", "warn", "error"] as const) expect(console[method]).not.toHaveBeenCalled();
  });
});
