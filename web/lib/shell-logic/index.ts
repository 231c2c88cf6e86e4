// Rules of the interface shell's screens that need no view: what the add-server dialog builds, what
// the marketplace offers to run, and how the start screen and the sidebar present things.
export * from "./command-line";
export * from "./key-value-rows";
export * from "./http-headers";
export * from "./registry-entry";
export * from "./registry-client";
export * from "./launch-plan";
export * from "./server-records";
export * from "./project-list";
export * from "./time-since";
export * from "./path-display";
export * from "./sidebar-navigation";
export * from "./folder-listing";
export * from "./search-shortcut";
export * from "./platform";
