"use client";
import { useEffect, useState } from "react";
import { OptionPicker } from "@/components/shared";
import { Button, Dialog } from "@/components/ui";
import { ANALYTICS_EVENTS, trackEvent } from "@/lib/analytics";
import { useStudioStore } from "@/lib/stores";
import { allowedCatalogue, modelGroups, revokedModel } from "../model-groups";

// Opens when the organization may no longer use the current model, and asks for another.
export function ModelAccessDialog() {
  const { models, studioUsageStatus, currentModel, setCurrentModel, getModelById } = useStudioStore();
  const allowed = allowedCatalogue(models, studioUsageStatus);
  const revoked = revokedModel(currentModel, allowed, studioUsageStatus);
  const [cachedModel, setCachedModel] = useState<string | null>(null);
  useEffect(() => {
    if (revoked) setCachedModel((cached) => cached ?? revoked);
  }, [revoked]);
  if (!cachedModel) return null;
  const close = () => setCachedModel(null);
  const name = getModelById(cachedModel)?.name ?? cachedModel;
  const pick = (id: string) => {
    setCurrentModel(id);
    if (allowed.some((m) => m.id === id)) {
      trackEvent(ANALYTICS_EVENTS.MODEL_CHANGED_AFTER_REVOCATION, { old_model: cachedModel, new_model: id });
      close();
    }
  };
  const proceed = () => {
    const first = allowed[0];
    if (first) {
      setCurrentModel(first.id);
      trackEvent(ANALYTICS_EVENTS.MODEL_AUTO_SELECTED_AFTER_REVOCATION, { new_model: first.id });
    }
    close();
  };
  return (
    <Dialog open onClose={proceed} title="Model Access Changed" subtitle="Please select a different model" size="sm" closeOnBackdrop={false}
      footer={<Button onClick={proceed}>Continue</Button>}>
      <p className="text-sm">
        The model {name} is no longer available for your organization. Please select a model from the list below to continue.
      </p>
      <p className="mt-3 text-xs font-semibold">Select New Model</p>
      <OptionPicker value="" onChange={pick} placeholder="Select a model..."
        groups={modelGroups(allowed, { premium: "Premium Models", free: "Free Models" }, "FREE", false)} />
    </Dialog>
  );
}
