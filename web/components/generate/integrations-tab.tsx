"use client";
import { useState } from "react";
import { Button, classNames } from "@/components/ui";

const INTEGRATIONS = [
  { name: "GitHub", text: "Connect repositories and issues" },
  { name: "Stripe", text: "Manage payments and subscriptions" },
  { name: "Slack", text: "Send notifications and manage channels" },
  { name: "Postman", text: "Test and document APIs" },
  { name: "Vercel", text: "Deploy and manage projects" },
  { name: "Figma", text: "Access design files and comments" },
] as const;

// "Marketplace": a chosen integration enables "Continue", which has no action yet.
export function IntegrationsTab() {
  const [chosen, setChosen] = useState<string | null>(null);
  return (
    <div className="flex flex-col gap-4">
      <p className="text-sm">Select an integration to generate a client for:</p>
      <div className="grid grid-cols-2 gap-2 sm:grid-cols-3">
        {INTEGRATIONS.map((integration) => (
          <button
            key={integration.name}
            type="button"
            aria-pressed={chosen === integration.name}
            onClick={() => setChosen(integration.name)}
            className={classNames(
              "flex flex-col gap-1 rounded-lg border p-3 text-left",
              chosen === integration.name ? "border-accent bg-accent/10" : "border-foreground/10 hover:bg-foreground/5",
            )}
          >
            <span className="text-sm font-medium">{integration.name}</span>
            <span className="text-xs text-muted">{integration.text}</span>
          </button>
        ))}
      </div>
      <div className="flex justify-end">
        <Button variant="primary" disabled={chosen === null}>Continue</Button>
      </div>
    </div>
  );
}
