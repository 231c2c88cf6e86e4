"use client";
import { ArrowLeft, Plus } from "lucide-react";
import { useEffect, useState } from "react";
import { Badge, Button, SearchField, Spinner, TextField, classNames } from "@/components/ui";
import { serviceSettings } from "@/lib/config/services";
import {
  envKeyLabel, filterRegistryEntries, launchPlan, launchPlanCommandText, launchPlanEnvNote, loadRegistry,
  marketplaceRecord, registryFailure, type LaunchPlan, type RegistryEntry,
} from "@/lib/shell-logic";
import type { ProjectRecord } from "@/lib/stores";

type Load = { state: "loading" } | { state: "failed"; message: string; connectionMayFail: boolean } | { state: "loaded"; entries: RegistryEntry[] };

// Servers of the public registry. Choosing one only shows what it would run; nothing runs
// before "Add Server", and every registry field is shown as text.
export function MarketplaceTab({ onConnect, registryUrl }: { onConnect: (record: ProjectRecord) => void; registryUrl?: string }) {
  const [load, setLoad] = useState<Load>({ state: "loading" });
  const [search, setSearch] = useState("");
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [form, setForm] = useState<{ entry: RegistryEntry; plan: LaunchPlan; values: Record<string, string> } | null>(null);

  useEffect(() => {
    let live = true;
    loadRegistry(registryUrl ?? serviceSettings().mcpRegistryUrl)
      .then((entries) => live && setLoad({ state: "loaded", entries }))
      .catch((error) => live && setLoad({ state: "failed", ...registryFailure(error) }));
    return () => {
      live = false;
    };
  }, [registryUrl]);

  if (form) {
    const { entry, plan, values } = form;
    return (
      <form
        className="flex flex-col gap-3"
        onSubmit={(e) => {
          e.preventDefault();
          const env = Object.fromEntries(plan.envKeys.map(({ key }) => [key, values[key] ?? ""]));
          setForm(null);
          onConnect(marketplaceRecord(entry.displayName, plan, env));
        }}
      >
        <Button size="sm" variant="ghost" icon={ArrowLeft} onClick={() => setForm(null)} className="self-start">Back</Button>
        <h3 className="text-sm font-semibold">Environment variables for {entry.displayName}</h3>
        <p className="text-xs text-muted">Provide the following variables to connect. Leave optional ones blank if not needed.</p>
        {plan.envKeys.map((envKey) => (
          <TextField
            key={envKey.key}
            label={envKeyLabel(envKey)}
            placeholder={envKey.example || "value"}
            value={values[envKey.key] ?? ""}
            onChange={(e) => setForm({ ...form, values: { ...values, [envKey.key]: e.target.value } })}
          />
        ))}
        <Button type="submit" variant="primary" className="self-end">Connect</Button>
      </form>
    );
  }

  const entries = load.state === "loaded" ? filterRegistryEntries(load.entries, search) : [];
  const selected = load.state === "loaded" ? load.entries.find((e) => e.id === selectedId) ?? null : null;
  const plan = selected ? launchPlan(selected) : null;

  return (
    <div className="flex flex-col gap-3">
      <SearchField value={search} onChange={setSearch} label="Search MCP servers" placeholder="Search MCP servers..." />
      {load.state === "loading" ? (
        <div className="flex justify-center p-6"><Spinner label="Loading..." /></div>
      ) : load.state === "failed" ? (
        <div role="alert" className="p-4 text-center">
          <p className="text-sm text-red-500">{load.message}</p>
          {load.connectionMayFail && <p className="text-xs text-muted">Check your connection and try again.</p>}
        </div>
      ) : entries.length === 0 ? (
        <p className="p-4 text-center text-sm text-muted">No servers found</p>
      ) : (
        <ul className="flex max-h-72 flex-col gap-1 overflow-y-auto" aria-label="MCP servers">
          {entries.map((entry) => {
            const runnable = launchPlan(entry) !== null;
            return (
              <li key={entry.id}>
                <button
                  type="button"
                  aria-pressed={entry.id === selectedId}
                  onClick={() => setSelectedId(entry.id)}
                  className={classNames("flex w-full flex-col gap-1 rounded-md px-3 py-2 text-left hover:bg-foreground/5", entry.id === selectedId && "bg-accent/15")}
                >
                  <span className="flex items-center gap-2">
                    <span className="text-sm font-medium">{entry.displayName}</span>
                    {entry.categories.slice(0, 2).map((category) => <Badge key={category}>{category}</Badge>)}
                    {!runnable && <Badge tone="warning">Not runnable</Badge>}
                  </span>
                  <span className="text-xs text-muted">{entry.description || "MCP server"}</span>
                </button>
              </li>
            );
          })}
        </ul>
      )}
      {selected && plan && load.state === "loaded" && (
        <div data-testid="launch-plan" className="flex flex-col gap-2 rounded-md border border-foreground/10 p-3">
          <p className="text-sm font-semibold">{selected.displayName}</p>
          <code className="break-all text-xs [font-variant-ligatures:none]">{launchPlanCommandText(plan)}</code>
          {launchPlanEnvNote(plan) && <p className="text-xs text-muted">{launchPlanEnvNote(plan)}</p>}
          <Button
            variant="primary"
            icon={Plus}
            className="self-end"
            onClick={() => {
              if (plan.envKeys.length > 0) setForm({ entry: selected, plan, values: {} });
              else onConnect(marketplaceRecord(selected.displayName, plan));
            }}
          >
            Add Server
          </Button>
        </div>
      )}
    </div>
  );
}
