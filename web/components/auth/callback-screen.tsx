"use client";
import { CheckCircle2, TriangleAlert } from "lucide-react";
import { useRouter, useSearchParams } from "next/navigation";
import { Suspense, useEffect, useRef, useState, type ReactNode } from "react";
import { Button, Spinner } from "@/components/ui";
import type { OAuthCallbackParams } from "@/lib/bridge";
import { completeAuthorization } from "@/lib/oauth";
import { projectTabsWithRecent } from "./oauth-tabs";

export const RETURN_TO_AUTH_MS = 2000;

type Phase = "processing" | "success" | "error";

function callbackOf(query: URLSearchParams): OAuthCallbackParams {
  return { code: query.get("code"), state: query.get("state"), error: query.get("error"), error_description: query.get("error_description") };
}

function Panel({ children }: { children: ReactNode }) {
  return (
    <main className="flex min-h-screen items-center justify-center p-8">
      <section className="flex w-full max-w-md flex-col items-center gap-3 rounded-lg border border-foreground/10 p-8 text-center">{children}</section>
    </main>
  );
}

function CallbackResult() {
  const query = useSearchParams();
  const router = useRouter();
  const [phase, setPhase] = useState<Phase>("processing");
  const [message, setMessage] = useState("Processing authorization...");
  const handled = useRef(false);
  const returning = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => () => clearTimeout(returning.current), []);

  useEffect(() => {
    if (handled.current || !query) return;
    handled.current = true;
    const callback = callbackOf(new URLSearchParams(query.toString()));
    if (!callback.error) setMessage("Exchanging authorization code for tokens...");
    void completeAuthorization(callback, projectTabsWithRecent(), "browser").then((outcome) => {
      setPhase(outcome.ok ? "success" : "error");
      setMessage(outcome.message);
      if (outcome.ok) returning.current = setTimeout(() => router.push("/auth"), RETURN_TO_AUTH_MS);
    });
  }, [query, router]);

  if (phase === "processing") {
    return (
      <Panel>
        <Spinner className="h-8 w-8" />
        <h1 className="text-lg font-semibold">Authorizing</h1>
        <p className="text-sm text-muted">{message}</p>
      </Panel>
    );
  }
  if (phase === "success") {
    return (
      <Panel>
        <CheckCircle2 aria-hidden className="h-10 w-10 text-emerald-500" />
        <h1 className="text-lg font-semibold">Success!</h1>
        <p className="text-sm text-muted">{message}</p>
      </Panel>
    );
  }
  return (
    <Panel>
      <TriangleAlert aria-hidden className="h-10 w-10 text-amber-500" />
      <h1 className="text-lg font-semibold">Authorization Failed</h1>
      <p role="alert" className="text-sm text-muted">{message}</p>
      <Button variant="primary" onClick={() => router.push("/auth")}>Back to Authentication</Button>
    </Panel>
  );
}

// The return of an authorization started in a plain browser: the code is exchanged here.
export function AuthorizationCallbackScreen() {
  return (
    <Suspense fallback={<Panel><Spinner label="Loading..." /></Panel>}>
      <CallbackResult />
    </Suspense>
  );
}
