"use client";
import { Lock, Sparkles } from "lucide-react";
import { useState, type ReactNode } from "react";
import { TinselgateOnboarding } from "@/components/cloud/tinselgate-onboarding";
import { Button } from "@/components/ui";

export interface SignInGateProps {
  feature: string;
  icon?: ReactNode;
  description?: string;
  preview?: ReactNode;
}

// Laid over a page that needs the cloud account; the page removes it once signed in.
export function SignInGate({ feature, icon, description, preview }: SignInGateProps) {
  const [signingIn, setSigningIn] = useState(false);
  return (
    <div className="fixed inset-y-0 right-0 z-30 flex items-center justify-center bg-background"
      style={{ left: "var(--sidebar-width, 15rem)" }}>
      {preview && (
        <div aria-hidden className="pointer-events-none absolute inset-0 select-none opacity-50 blur-[2px]">{preview}</div>
      )}
      <div className="relative flex max-w-md flex-col items-center gap-3 rounded-lg border border-foreground/10 bg-background p-8 text-center shadow-lg">
        <div className="relative">
          {icon ?? <Sparkles className="h-10 w-10" aria-hidden />}
          <Lock className="absolute -right-2 -bottom-1 h-4 w-4" aria-hidden />
        </div>
        <h2 className="text-lg font-semibold">Sign in to use {feature}</h2>
        <p className="text-sm text-muted">
          {description ?? `${feature} requires a Tinselgate account to connect to AI models and the gateway.`}
        </p>
        <Button onClick={() => setSigningIn(true)}>Sign In to Tinselgate</Button>
        <p className="text-xs text-muted">Tools, Resources, Logs &amp; Health work without an account.</p>
      </div>
      {signingIn && <TinselgateOnboarding onConnected={() => setSigningIn(false)} onDismiss={() => setSigningIn(false)} />}
    </div>
  );
}
