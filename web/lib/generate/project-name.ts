// A project (and folder) name from an API's title: lower-case letters, digits and single dashes.

export const FALLBACK_PROJECT_NAME = "api-mcp-server";

export function projectNameFromTitle(title: string): string {
  const name = title
    .toLowerCase()
    .replace(/[^a-z0-9-]/g, "-")
    .replace(/-+/g, "-")
    .replace(/^-/, "")
    .replace(/-$/, "")
    .slice(0, 40);
  return name || FALLBACK_PROJECT_NAME;
}
