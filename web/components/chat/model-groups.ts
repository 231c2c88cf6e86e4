import type { PickerGroup } from "@/components/shared";
import { FREE_MODELS_ENABLED, getAllowedModels, type ModelInfo } from "@/lib/stores/model-catalogue";
import type { StudioUsageStatus } from "@/lib/stores";

// The catalogue the organization may use, and its picker groups.

export const allowedCatalogue = (models: ModelInfo[], status: StudioUsageStatus | null) => getAllowedModels(models, status);

const option = (freeBadge?: string) => (m: ModelInfo) => ({ id: m.id, label: m.name, subLabel: m.provider, badge: m.isFree ? freeBadge : undefined });

export function modelGroups(models: ModelInfo[], names: { premium: string; free: string }, freeBadge: string, compact: boolean): PickerGroup[] {
  const premium = models.filter((m) => !m.isFree);
  const free = models.filter((m) => m.isFree);
  const groups: PickerGroup[] = [];
  if (premium.length) groups.push({ label: names.premium, options: premium.map(option()) });
  const showFree = compact ? free.length > 0 : free.length > 0 && (FREE_MODELS_ENABLED || premium.length === 0);
  if (showFree) groups.push({ label: names.free, options: free.map(option(freeBadge)) });
  return groups;
}

// The model to ask about when the current one is no longer allowed; null while it still is.
export function revokedModel(current: string, allowed: ModelInfo[], status: StudioUsageStatus | null): string | null {
  if (!status || allowed.length === 0) return null;
  if (allowed.some((m) => m.id === current || current.startsWith(m.id))) return null;
  return current;
}
