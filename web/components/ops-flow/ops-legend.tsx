import { NODE_TYPE_ORDER, NODE_TYPES } from "@/lib/ops-flow";

export function OpsLegend() {
  return (
    <ul aria-label="Legend" className="flex flex-wrap gap-2 rounded-md bg-background/90 px-2 py-1 text-[10px] shadow">
      {NODE_TYPE_ORDER.map((type) => (
        <li key={type} className="flex items-center gap-1">
          <span className="h-2 w-2 rounded-full" style={{ backgroundColor: NODE_TYPES[type].color }} />
          {NODE_TYPES[type].label}
        </li>
      ))}
    </ul>
  );
}
