// A server of the public MCP server registry, read defensively: the registry is outside content,
// so a field of the wrong type reads as absent rather than reaching the screen or a command.
export interface RegistryInstallation {
  command: string;
  args: string[];
  env: Record<string, string>;
}

export interface RegistryArgument {
  description?: string;
  example?: string;
  required: boolean;
}

export interface RegistryEntry {
  id: string;
  displayName: string;
  description?: string;
  categories: string[];
  // Installation kinds in the registry's order.
  installations: Array<[kind: string, installation: RegistryInstallation | null]>;
  arguments: Record<string, RegistryArgument>;
}

type Loose = Record<string, unknown>;

const isObject = (value: unknown): value is Loose =>
  typeof value === "object" && value !== null && !Array.isArray(value);
const text = (value: unknown): string | undefined => (typeof value === "string" ? value : undefined);
const texts = (value: unknown): string[] =>
  Array.isArray(value) ? value.filter((item): item is string => typeof item === "string") : [];

function readInstallation(value: unknown): RegistryInstallation | null {
  if (!isObject(value)) return null;
  const command = text(value.command);
  if (!command) return null;
  const env: Record<string, string> = {};
  if (isObject(value.env)) {
    for (const [key, item] of Object.entries(value.env)) env[key] = typeof item === "string" ? item : "";
  }
  return { command, args: texts(value.args), env };
}

function readArguments(value: unknown): Record<string, RegistryArgument> {
  const result: Record<string, RegistryArgument> = {};
  if (!isObject(value)) return result;
  for (const [name, item] of Object.entries(value)) {
    const fields = isObject(item) ? item : {};
    result[name] = {
      description: text(fields.description),
      example: text(fields.example),
      required: fields.required === true,
    };
  }
  return result;
}

export function readRegistryEntry(id: string, value: unknown): RegistryEntry {
  const fields = isObject(value) ? value : {};
  const installations = isObject(fields.installations)
    ? Object.entries(fields.installations).map(([kind, item]) => [kind, readInstallation(item)] as [string, RegistryInstallation | null])
    : [];
  return {
    id,
    displayName: text(fields.display_name) || text(fields.name) || id,
    description: text(fields.description),
    categories: texts(fields.categories),
    installations,
    arguments: readArguments(fields.arguments),
  };
}

// The registry's server list: a JSON object keyed by server id.
export function readRegistryList(body: unknown): RegistryEntry[] {
  if (!isObject(body)) throw new Error("Failed to load marketplace: the registry's reply is not a server list");
  return Object.entries(body).map(([id, value]) => readRegistryEntry(id, value));
}

// Entries whose display name, description or categories contain the search text, ignoring case.
export function filterRegistryEntries(entries: readonly RegistryEntry[], search: string): RegistryEntry[] {
  const needle = search.toLowerCase();
  if (!needle) return [...entries];
  return entries.filter((entry) =>
    [entry.displayName, entry.description ?? "", entry.categories.join(" ")].some((field) =>
      field.toLowerCase().includes(needle)));
}
