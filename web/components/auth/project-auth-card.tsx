"use client";
import { ChevronDown, ChevronRight } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { Badge } from "@/components/ui";
import { hasActiveSession, hasOAuthToken, pendingStepUp, type OAuthTab } from "@/lib/oauth";
import { useProjectTabStore } from "@/lib/stores";
import { CredentialField } from "./credential-field";
import { OAuthBlock } from "./oauth-block";

// The key goes only into tool calls: a server that wants a header to connect takes it from the
// headers it was added with.
export const API_KEY_HINT =
  "Sent with each tool call (as _meta.apiKey), not when connecting. A server that wants a key header to connect: remove it and add it again with that header under Custom Headers.";

const CREDENTIALS = [
  { member: "jwtToken", label: "JWT Bearer Token", emptyPlaceholder: "Paste token...", hint: undefined },
  { member: "apiKey", label: "Static API Key", emptyPlaceholder: "Enter key...", hint: API_KEY_HINT },
] as const;

// A token the server has refused since still counts as held (JWT), but no longer as a session; a
// server that asks for more scope wants a sign-in too.
function CardBadges({ tab }: { tab: OAuthTab }) {
  const auth = tab.auth ?? {};
  const session = hasActiveSession(tab);
  const actionRequired = tab.signInAsked || Boolean(pendingStepUp(auth)) || (Boolean(auth.oauthDiscovery) && !hasOAuthToken(auth));
  return (
    <span className="flex flex-wrap gap-1" data-testid="auth-badges">
      {(auth.jwtToken || hasOAuthToken(auth)) && <Badge tone="accent">JWT</Badge>}
      {auth.apiKey && <Badge tone="neutral">API KEY</Badge>}
      {session && <Badge tone="success">OAUTH</Badge>}
      {actionRequired && <Badge tone="warning" className="animate-pulse">Action Required</Badge>}
    </span>
  );
}

// One project's credentials: a header that opens the card, the bearer token and API key, and OAuth.
// `requested`: the card the user was sent to, open and in view when it first shows.
export function ProjectAuthCard({ tab, redirectUri, requested = false }: { tab: OAuthTab; redirectUri: string; requested?: boolean }) {
  const [expanded, setExpanded] = useState(requested);
  const card = useRef<HTMLLIElement>(null);
  useEffect(() => {
    if (requested) card.current?.scrollIntoView?.({ block: "start" });
  }, [requested]);
  const updateTabAuth = useProjectTabStore((s) => s.updateTabAuth);
  const auth = tab.auth ?? {};
  const Chevron = expanded ? ChevronDown : ChevronRight;
  return (
    <li ref={card} className="rounded-lg border border-foreground/10 bg-foreground/[0.02]" data-testid="auth-card">
      <button
        type="button"
        className="flex w-full items-center gap-3 px-4 py-3 text-left"
        aria-expanded={expanded}
        onClick={() => setExpanded(!expanded)}
      >
        <Chevron aria-hidden className="h-4 w-4 shrink-0 text-muted" />
        <span className="min-w-0 flex-1">
          <span className="block truncate text-sm font-semibold">{tab.projectName || "Unknown Project"}</span>
          <span className="block truncate font-mono text-xs text-muted">{tab.serverUrl || tab.projectPath || "No path"}</span>
        </span>
        <CardBadges tab={tab} />
      </button>
      {expanded && (
        <div className="flex flex-col gap-4 border-t border-foreground/10 p-4">
          <div className="flex flex-col gap-4 md:flex-row">
            {CREDENTIALS.map(({ member, label, emptyPlaceholder, hint }) => (
              <CredentialField
                key={member}
                label={label}
                emptyPlaceholder={emptyPlaceholder}
                hint={hint}
                isSet={Boolean(auth[member])}
                onSet={(value) => updateTabAuth(tab.id, { [member]: value })}
                onRemove={() => updateTabAuth(tab.id, { [member]: undefined })}
              />
            ))}
          </div>
          <OAuthBlock tab={tab} redirectUri={redirectUri} />
        </div>
      )}
    </li>
  );
}
