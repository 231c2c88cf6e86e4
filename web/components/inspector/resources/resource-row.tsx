"use client";
import { Search } from "lucide-react";
import { Badge, Button, ClippedText, classNames, TextField } from "@/components/ui";
import { placeholderFor } from "../shared/placeholder";
import { templateArguments, typeBadge, type ResourceItem } from "./resource-rules";

interface ResourceRowProps {
  item: ResourceItem;
  selected: boolean;
  expanded: boolean;
  fetching: boolean;
  values: Record<string, string>;
  onValueChange: (name: string, value: string) => void;
  onClick: () => void;
  onFetch: () => void;
}

// A resource of the list; a templated URI opens one field per placeholder below it.
export function ResourceRow({ item, selected, expanded, fetching, values, onValueChange, onClick, onFetch }: ResourceRowProps) {
  const args = templateArguments(item.uri);
  const fields = [...new Set(args)];
  const missing = fields.some((name) => (values[name] ?? "") === "");
  return (
    <div data-testid="resource-row" className={classNames("rounded-md border", selected ? "border-accent bg-accent/5" : "border-transparent")}>
      <button type="button" onClick={onClick} aria-expanded={args.length > 0 ? expanded : undefined} className="w-full px-3 py-2 text-left hover:bg-foreground/5">
        <p className="flex items-center gap-2">
          <ClippedText text={item.name || item.uri} className="text-sm font-medium" />
          <Badge>{typeBadge(item)}</Badge>
        </p>
        <p className="flex items-center gap-2 text-xs text-muted">
          <span>res • {args.length} args</span>
          {item.projectName && item.projectId && <Badge tone="accent">{item.projectName}</Badge>}
        </p>
        {args.length > 0 && <p className="mt-1 text-[10px] font-semibold uppercase text-muted">Arguments Configuration</p>}
      </button>
      {args.length > 0 && expanded && (
        <div className="space-y-3 px-3 pb-3">
          {fields.map((name) => (
            <TextField key={name} label={name} placeholder={placeholderFor(name)} value={values[name] ?? ""} onChange={(e) => onValueChange(name, e.target.value)} />
          ))}
          <Button variant="primary" size="sm" icon={Search} disabled={fetching || missing} onClick={onFetch} className="w-full">
            {fetching ? "Fetching..." : "Fetch Resource"}
          </Button>
        </div>
      )}
    </div>
  );
}
