import type { ModelInfo } from "@/lib/stores";

export interface ProviderGroup {
  provider: string;
  models: ModelInfo[];
}

// The models matching the search text (name, provider, id or description), grouped by provider in
// order of first appearance; providers without matches are left out. The catalogue comes from the
// gateway as sent: a field that is not text matches nothing.
export function searchModelGroups(models: ModelInfo[], search: string): ProviderGroup[] {
  const needle = search.trim().toLowerCase();
  const holds = (field: unknown) => typeof field === "string" && field.toLowerCase().includes(needle);
  const matches = needle ? models.filter((m) => [m.name, m.provider, m.id, m.description].some(holds)) : models;
  const groups = new Map<string, ModelInfo[]>();
  for (const m of matches) groups.set(m.provider, [...(groups.get(m.provider) ?? []), m]);
  return [...groups].map(([provider, list]) => ({ provider, models: list }));
}
