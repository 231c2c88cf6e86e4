"use client";
import { Eye, EyeOff, Globe, KeyRound } from "lucide-react";
import { useEffect, useState } from "react";
import { API_KEY_CONNECTION_TEXT, signInWithApiKey, startBrowserSignIn } from "@/lib/account";
import { openInBrowser } from "@/lib/bridge/open-in-browser";
import { CONSOLE_PATHS, withBase } from "@/lib/cloud/cloud-service";
import { useStudioStore } from "@/lib/stores";
import { Button, Dialog, TabPanel, Tabs, TextField } from "@/components/ui";

export interface TinselgateOnboardingProps {
  onConnected: () => void;
  onDismiss?: () => void;
}

type Way = "api-key" | "browser";
const OPEN_DELAY_MS = 300;
const BROWSER_HINT_DELAY_MS = 10_000;
const TABS = [
  { id: "api-key" as const, label: "API Key", icon: KeyRound },
  { id: "browser" as const, label: "Browser", icon: Globe },
];

// The console address: the sign-in page's address without its own path.
function consolePage(path: string): string {
  const signIn = useStudioStore.getState().tinselGateAuthUrl;
  return withBase(signIn.endsWith(CONSOLE_PATHS.signIn) ? signIn.slice(0, -CONSOLE_PATHS.signIn.length) : signIn, path);
}

// The sign-in dialog: an API key, or the console in the system browser and its deep link back.
export function TinselgateOnboarding({ onConnected, onDismiss }: TinselgateOnboardingProps) {
  const signedIn = useStudioStore((s) => Boolean(s.tinselGateToken && s.tinselGateUser));
  const [open, setOpen] = useState(false);
  const [way, setWay] = useState<Way>("api-key");
  const [key, setKey] = useState("");
  const [shown, setShown] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [waiting, setWaiting] = useState(false);
  const [hint, setHint] = useState(false);

  useEffect(() => {
    if (signedIn) {
      setOpen(false);
      onConnected();
      return;
    }
    const timer = setTimeout(() => setOpen(true), OPEN_DELAY_MS);
    return () => clearTimeout(timer);
    // onConnected is the opener's; only the sign-in state decides.
  }, [signedIn]);

  useEffect(() => {
    if (!waiting) return;
    const timer = setTimeout(() => setHint(true), BROWSER_HINT_DELAY_MS);
    return () => clearTimeout(timer);
  }, [waiting]);

  const submit = async () => {
    setBusy(true);
    try {
      setError(await signInWithApiKey(key));
    } catch {
      setError(API_KEY_CONNECTION_TEXT);
    } finally {
      setBusy(false);
    }
  };
  const dismiss = () => {
    setOpen(false);
    onDismiss?.();
  };

  return (
    <Dialog open={open && !signedIn} onClose={onDismiss ? dismiss : () => {}} title="Sign in to Marrowdesk"
      subtitle="Connect your Tinselgate account to get started." closeOnBackdrop={Boolean(onDismiss)}
      footer={
        <div className="flex w-full flex-col items-center gap-2 text-xs text-muted">
          <p>By continuing, you agree to our Terms of Service and Privacy Policy</p>
          {onDismiss && <button type="button" onClick={dismiss} className="underline">Skip for now (local mode only)</button>}
        </div>
      }>
      <img src="/assets/in-app.png" alt="" className="mx-auto mb-4 h-20" />
      <Tabs id="tinselgate-sign-in" label="Sign-in method" tabs={TABS} value={way} onChange={setWay} />
      <TabPanel tabsId="tinselgate-sign-in" value="api-key" current={way} className="flex flex-col gap-3 pt-4">
        <div className="flex items-end gap-2">
          <TextField label="Your API Key" type={shown ? "text" : "password"} value={key} autoComplete="off"
            onChange={(e) => setKey(e.target.value)} error={error} className="flex-1"
            onKeyDown={(e) => e.key === "Enter" && !busy && key.trim() && void submit()} />
          <Button variant="ghost" icon={shown ? EyeOff : Eye} aria-label={shown ? "Hide API key" : "Show API key"}
            onClick={() => setShown(!shown)} />
        </div>
        <Button busy={busy} disabled={busy || !key.trim()} onClick={() => void submit()}>
          {busy ? "Validating..." : "Sign In with API Key"}
        </Button>
        <p className="text-xs text-muted">
          Get your API key from{" "}
          <button type="button" className="underline" onClick={() => void openInBrowser(consolePage(CONSOLE_PATHS.apiKeys))}>
            Tinselgate Settings
          </button>
        </p>
      </TabPanel>
      <TabPanel tabsId="tinselgate-sign-in" value="browser" current={way} className="flex flex-col items-center gap-2 pt-4">
        {waiting ? (
          <>
            <p>Waiting for login...</p>
            <p className="text-xs text-muted">Complete the login in your browser</p>
            {hint && (
              <>
                <p className="text-xs text-muted">Didn&apos;t work? Try using an API key instead.</p>
                <Button variant="ghost" onClick={() => setWay("api-key")}>Switch to API Key</Button>
              </>
            )}
          </>
        ) : (
          <>
            <Button onClick={() => {
              setWaiting(true);
              void startBrowserSignIn();
            }}>Continue with Tinselgate</Button>
            <p className="text-xs text-muted">Opens your browser to complete login</p>
          </>
        )}
      </TabPanel>
    </Dialog>
  );
}
