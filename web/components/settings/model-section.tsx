"use client";
import { Check, ExternalLink as ExternalLinkIcon, X } from "lucide-react";
import { useEffect, useState } from "react";
import { Badge, Button, ExternalLink, SearchField } from "@/components/ui";
import { serviceSettings } from "@/lib/config/services";
import { getAllowedModels, useStudioStore } from "@/lib/stores";
import { searchModelGroups } from "./model-search";
import { Section } from "./section";

export function ModelSection() {
  const models = useStudioStore((s) => s.models);
  const status = useStudioStore((s) => s.studioUsageStatus);
  const current = useStudioStore((s) => s.currentModel);
  const setCurrent = useStudioStore((s) => s.setCurrentModel);
  const [search, setSearch] = useState("");
  useEffect(() => {
    void useStudioStore.getState().fetchModels();
  }, []);
  const groups = searchModelGroups(getAllowedModels(models, status), search);
  const { modelListUrl } = serviceSettings();
  return (
    <Section title="AI Model" subtitle="Select the default model for generation">
      <div className="flex items-center gap-2">
        <SearchField className="flex-1" value={search} onChange={setSearch} label="Search models by name, provider, or description..." />
        {search && <Button variant="ghost" size="sm" icon={X} aria-label="Clear search" onClick={() => setSearch("")} />}
      </div>
      {groups.map((group) => (
        <div key={group.provider} className="mt-3">
          <h3 className="text-xs font-semibold text-muted">{group.provider}</h3>
          {group.models.map((m) => (
            <button key={m.id} onClick={() => setCurrent(m.id)} aria-pressed={m.id === current}
              className="flex w-full items-center gap-2 rounded px-2 py-1 text-left text-sm hover:bg-foreground/5">
              <span className="flex-1">{m.name}</span>
              {m.isFree && <Badge>FREE</Badge>}
              {m.id === current && <Check aria-label="Current model" className="h-4 w-4" />}
            </button>
          ))}
        </div>
      ))}
      {groups.length === 0 && search.trim() && (
        <div className="mt-3 text-sm">
          <p>No models found for &quot;{search}&quot;</p>
          <Button variant="secondary" size="sm" onClick={() => setSearch("")}>Clear search</Button>
        </div>
      )}
      <p className="mt-3 text-xs text-muted">All models are accessed via OpenRouter through the QuellWork Gateway.</p>
      {modelListUrl && (
        <ExternalLink href={modelListUrl} className="inline-flex items-center gap-1 text-xs text-accent hover:underline">
          View all models <ExternalLinkIcon aria-hidden className="h-3 w-3" />
        </ExternalLink>
      )}
    </Section>
  );
}
