"use client";
import { ExternalLink as ExternalLinkIcon, FolderPlus } from "lucide-react";
import { Button, ExternalLink } from "@/components/ui";
import { withBase } from "@/lib/cloud/cloud-service";
import { serviceSettings } from "@/lib/config/services";

const FEATURE_CARDS = [
  { title: "Decorators", text: "@Tool, @Resource, @Module decorators for declarative syntax" },
  { title: "Type-Safe", text: "Full TypeScript support with Zod schema validation" },
  { title: "Authentication", text: "Built-in OAuth 2.1 and API Key authentication" },
  { title: "UI Widgets", text: "Custom UI components for rich tool responses" },
  { title: "Architecture", text: "Guards, Middleware, Interceptors, DI pattern" },
  { title: "Performance", text: "Caching, rate limiting, and health checks" },
] as const;

const SDK_REFERENCE_PATH = "/ai-agents/sdk-reference";

// "Create App": what a framework project offers, and the way to the create-project wizard.
export function CreateAppTab({ onCreateProject }: { onCreateProject: () => void }) {
  const documentation = serviceSettings().documentationUrl;
  return (
    <div className="flex flex-col gap-4">
      <div>
        <h3 className="text-base font-semibold">Create a new MCP App</h3>
        <p className="text-sm text-muted">Build MCP servers with QuellWork SDK - decorator-based, type-safe, and production-ready.</p>
      </div>
      <ul className="grid grid-cols-2 gap-2 sm:grid-cols-3">
        {FEATURE_CARDS.map((card) => (
          <li key={card.title} className="rounded-lg border border-foreground/10 p-3">
            <p className="text-sm font-medium">{card.title}</p>
            <p className="text-xs text-muted">{card.text}</p>
          </li>
        ))}
      </ul>
      <div className="flex items-center justify-between gap-3">
        {documentation ? (
          <ExternalLink href={withBase(documentation, SDK_REFERENCE_PATH)} className="inline-flex items-center gap-1 text-sm text-accent hover:underline">
            View full SDK documentation <ExternalLinkIcon aria-hidden className="h-3.5 w-3.5" />
          </ExternalLink>
        ) : <span />}
        <Button variant="primary" icon={FolderPlus} onClick={onCreateProject}>Create Zandor Project</Button>
      </div>
    </div>
  );
}
