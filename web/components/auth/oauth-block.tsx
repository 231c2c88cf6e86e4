"use client";
import { KeyRound, RotateCcw, Search, ShieldCheck, UserPlus } from "lucide-react";
import { Badge, Button, TextField, classNames } from "@/components/ui";
import {
  CHALLENGE_DISCOVERY_TYPE, STARTED_IN_BROWSER, hasActiveSession, hasOAuthToken, maskToken, oauthPanel, signInResource, type OAuthState,
  type AnnouncedDiscovery, type OAuthTab,
} from "@/lib/oauth";
import { ScopeStepUpNotice } from "./scope-step-up-notice";
import { useOAuthActions, type OAuthActions } from "./use-oauth-actions";

// A success in green, a sign-in waiting for the browser in the plain text colour, a failure in red.
function statusTone(status: string): "success" | "waiting" | "failure" {
  if (status.startsWith("✓") || status.startsWith("✅")) return "success";
  return status === STARTED_IN_BROWSER ? "waiting" : "failure";
}

const TONE_CLASSES = { success: "text-emerald-600 dark:text-emerald-400", waiting: "text-muted", failure: "text-red-500" };

function StatusLine({ status }: { status: string }) {
  if (!status) return null;
  const tone = statusTone(status);
  return (
    <p role="status" data-testid="oauth-status" data-tone={tone} className={classNames("text-xs", TONE_CLASSES[tone])}>
      {status}
    </p>
  );
}

function DiscoverPanel({ actions }: { actions: OAuthActions }) {
  const busy = actions.busy === "discovering";
  return (
    <form
      className="flex items-end gap-2"
      onSubmit={(event) => {
        event.preventDefault();
        if (actions.discoveryAddress) void actions.discover();
      }}
    >
      <TextField
        className="flex-1"
        label="Discovery URL"
        hideLabel
        placeholder="Discovery URL (e.g., http://localhost:3005)"
        value={actions.discoveryAddress}
        onChange={(event) => actions.setDiscoveryAddress(event.target.value)}
      />
      <Button type="submit" icon={Search} busy={busy} disabled={!actions.discoveryAddress}>
        {busy ? "Finding..." : "Discover"}
      </Button>
    </form>
  );
}

// A server that announced its discovery, or refused the connection naming its metadata (or with
// its metadata at its well-known address): the addresses are read as they are.
const ANNOUNCED_TEXTS = {
  announced: "The server announced its OAuth endpoints.",
  refused: "The server refused the connection and named its OAuth metadata.",
  wellKnown: "The server refused the connection; its OAuth metadata is at its well-known address.",
};

function announcedKind(discovery: AnnouncedDiscovery | null | undefined): keyof typeof ANNOUNCED_TEXTS {
  if (discovery?.type !== CHALLENGE_DISCOVERY_TYPE) return "announced";
  return discovery.metadataAtWellKnown ? "wellKnown" : "refused";
}

function AnnouncedPanel({ actions, discovery }: { actions: OAuthActions; discovery: AnnouncedDiscovery | null | undefined }) {
  const busy = actions.busy === "discovering";
  return (
    <div className="flex items-center justify-between gap-3 text-sm">
      <p className="text-muted">{ANNOUNCED_TEXTS[announcedKind(discovery)]}</p>
      <Button icon={Search} busy={busy} onClick={() => void actions.discoverAnnounced()}>
        {busy ? "Finding..." : "Discover Announced Endpoints"}
      </Button>
    </div>
  );
}

function ClientPanel({ actions, canRegister }: { actions: OAuthActions; canRegister: boolean }) {
  const registering = actions.busy === "registering";
  return (
    <div className="grid gap-4 md:grid-cols-2">
      <section className="flex flex-col gap-2">
        <h4 className="text-xs font-semibold uppercase text-muted">Option A: Manual client</h4>
        <TextField label="Client ID" value={actions.clientId} onChange={(event) => actions.setClientId(event.target.value)} />
        <Button icon={KeyRound} disabled={!actions.clientId.trim()} onClick={actions.useCredentials}>
          Use Credentials
        </Button>
      </section>
      {canRegister && (
        <section className="flex flex-col gap-2">
          <h4 className="text-xs font-semibold uppercase text-muted">Option B: Dynamic Registration</h4>
          <TextField label="Project Display Name" value={actions.clientName} onChange={(event) => actions.setClientName(event.target.value)} />
          <Button variant="primary" icon={UserPlus} busy={registering} onClick={() => void actions.register()}>
            {registering ? "Registering..." : "Register Client"}
          </Button>
        </section>
      )}
    </div>
  );
}

export const SESSION_REFUSED_TEXT = "The server refused this session. Authorize Session signs in again, with a new client when the server registers them.";

function ReadyPanel({ actions, refused }: { actions: OAuthActions; refused: boolean }) {
  return (
    <div className="flex flex-wrap items-center justify-between gap-3">
      <div>
        <p className="text-sm font-medium">Configuration Complete</p>
        <p className="text-xs text-muted">Client is configured and ready for authorization flow.</p>
        {refused && <p className="text-xs text-amber-600 dark:text-amber-400" data-testid="session-refused">{SESSION_REFUSED_TEXT}</p>}
      </div>
      <div className="flex gap-2">
        <Button variant="primary" icon={ShieldCheck} busy={actions.busy === "authorizing"} onClick={() => void actions.authorize()}>
          Authorize Session
        </Button>
        <Button variant="ghost" icon={RotateCcw} onClick={actions.reset}>
          Reset
        </Button>
      </div>
    </div>
  );
}

// Whom the user signs in with and for which server.
function SignInTarget({ tab, state }: { tab: OAuthTab; state: OAuthState }) {
  const issuer = state.authServerMetadata?.issuer;
  const named = state.resourceMetadata?.authorization_servers?.[0];
  const authorizationServer = typeof issuer === "string" && issuer ? issuer : typeof named === "string" ? named : "";
  const resource = signInResource(tab, state) ?? "";
  return (
    <dl className="grid grid-cols-[auto_1fr] gap-x-3 gap-y-1 text-xs" data-testid="oauth-sign-in-target">
      <dt className="text-muted">Authorization server</dt>
      <dd className="break-all font-mono" data-testid="oauth-authorization-server">{authorizationServer || "Not named"}</dd>
      <dt className="text-muted">Resource</dt>
      <dd className="break-all font-mono" data-testid="oauth-resource">{resource || "Not named"}</dd>
    </dl>
  );
}

// The card's OAuth 2.1 part: one panel for the step the tab's OAuth state is at.
export function OAuthBlock({ tab, redirectUri }: { tab: OAuthTab; redirectUri: string }) {
  const actions = useOAuthActions(tab, redirectUri);
  const auth = tab.auth ?? {};
  const panel = oauthPanel(auth);
  const token = hasOAuthToken(auth) ? (auth.oauthState!.currentToken!.access_token as string) : null;
  const session = hasActiveSession(tab);
  return (
    <section className="flex flex-col gap-3 rounded-md border border-foreground/10 p-4" aria-label="OAuth 2.1 Configuration">
      <header className="flex flex-wrap items-center gap-2">
        <h3 className="text-sm font-semibold">OAuth 2.1 Configuration</h3>
        {session && token && (
          <>
            <Badge tone="success">Active Authorized Session</Badge>
            <code className="font-mono text-xs text-muted" data-testid="oauth-token-preview">{maskToken(token)}</code>
          </>
        )}
      </header>
      <StatusLine status={actions.status} />
      <ScopeStepUpNotice tabId={tab.id} withLink={false} />
      {(panel === "client" || panel === "ready") && auth.oauthState && <SignInTarget tab={tab} state={auth.oauthState} />}
      {panel === "discover" && <DiscoverPanel actions={actions} />}
      {panel === null && !token && <AnnouncedPanel actions={actions} discovery={auth.oauthDiscovery} />}
      {panel === "client" && <ClientPanel actions={actions} canRegister={Boolean(auth.oauthState?.authServerMetadata?.registration_endpoint)} />}
      {panel === "ready" && <ReadyPanel actions={actions} refused={Boolean(tab.signInAsked) && Boolean(token || auth.jwtToken)} />}
    </section>
  );
}
