"use client";
import { Trash2 } from "lucide-react";
import { Button } from "@/components/ui";
import { clearAllData } from "./clear-all-data";
import { Section } from "./section";

export function DataSection() {
  const clear = () => void clearAllData((q) => window.confirm(q), () => window.location.reload());
  return (
    <Section title="Data & Storage" subtitle="Manage local application data">
      <Button variant="danger" icon={Trash2} onClick={clear}>Clear All Data</Button>
      <p className="mt-1 text-xs text-muted">Permanently delete all local caches and settings</p>
    </Section>
  );
}
