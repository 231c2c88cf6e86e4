import type { RegistryEntry } from "./registry-entry";

export interface EnvKey {
  key: string;
  description?: string;
  example?: string;
}

// What selecting a registry entry would run: shown to the user verbatim, run only when they add it.
export interface LaunchPlan {
  kind: string;
  command: string;
  args: string[];
  envKeys: EnvKey[];
}

const PREFERRED_KINDS = ["npm", "uvx", "custom", "docker"];

// The plan of an entry: the first present of the preferred installation kinds, else the first kind
// listed; none without installations (or when the chosen one names no command).
export function launchPlan(entry: RegistryEntry): LaunchPlan | null {
  if (entry.installations.length === 0) return null;
  const chosen =
    PREFERRED_KINDS.map((kind) => entry.installations.find(([listed]) => listed === kind)).find(Boolean) ??
    entry.installations[0];
  const [kind, installation] = chosen;
  if (!installation) return null;
  const envKeys: EnvKey[] = Object.keys(installation.env).map((key) => ({
    key,
    description: entry.arguments[key]?.description,
    example: entry.arguments[key]?.example,
  }));
  for (const [key, argument] of Object.entries(entry.arguments)) {
    if (argument.required && !envKeys.some((listed) => listed.key === key)) {
      envKeys.push({ key, description: argument.description, example: argument.example });
    }
  }
  return { kind, command: installation.command, args: installation.args, envKeys };
}

// "Command: " with the program and its arguments joined by blanks, exactly as they will run.
export function launchPlanCommandText(plan: LaunchPlan): string {
  return `Command: ${[plan.command, ...plan.args].join(" ")}`;
}

export function launchPlanEnvNote(plan: LaunchPlan): string | null {
  if (plan.envKeys.length === 0) return null;
  return `This server requires ${plan.envKeys.length} environment variable(s). You will be prompted next.`;
}

// The label of an environment field: the key, and " — " with its description when it has one.
export function envKeyLabel(envKey: EnvKey): string {
  return envKey.description ? `${envKey.key} — ${envKey.description}` : envKey.key;
}
