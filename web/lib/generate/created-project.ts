// The record of a project a wizard made, handed to the opener to add and connect.

export interface CreatedProject {
  name: string;
  path: string;
  hasWidgets: false;
  widgetsPort: number;
  mcpServerPath: string;
  connectionType: "zandor";
  lastConnected: string;
}

export function createdProjectRecord(name: string, path: string, now: Date = new Date()): CreatedProject {
  return {
    name, path, hasWidgets: false, widgetsPort: 3001, mcpServerPath: path, connectionType: "zandor",
    lastConnected: now.toISOString(),
  };
}
