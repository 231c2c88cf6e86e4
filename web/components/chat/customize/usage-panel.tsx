"use client";
import { RefreshCw } from "lucide-react";
import { useState } from "react";
import { IconButton } from "@/components/ui";
import { openInBrowser } from "@/lib/bridge/open-in-browser";
import { formatCents, getStudioUsageStatus, usagePercent } from "@/lib/gateway";
import { useStudioStore, type StudioUsageStatus } from "@/lib/stores";
import { SubPanel, UsageBar } from "./panel-parts";

export const MANAGE_BILLING_PATH = "/home/studio-usage";

const num = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : undefined);

function consoleAddress(path: string): string | null {
  try {
    return new URL(path, new URL(useStudioStore.getState().tinselGateAuthUrl).origin).href;
  } catch {
    return null;
  }
}

// The usage the screen held when the panel opened; "Refresh usage" fetches a fresh one for this panel.
export function UsagePanel({ initial, onBack }: { initial: StudioUsageStatus | null; onBack: () => void }) {
  const [status, setStatus] = useState(initial);
  const [loading, setLoading] = useState(false);
  const [refreshed, setRefreshed] = useState(() => new Date());
  const refresh = async () => {
    setLoading(true);
    try {
      const fresh = await getStudioUsageStatus();
      if (fresh) setStatus(fresh);
      setRefreshed(new Date());
    } catch (error) {
      console.error("Failed to fetch usage status:", error);
    } finally {
      setLoading(false);
    }
  };
  const plan = typeof status?.planType === "string" && status.planType ? status.planType : "Standard";
  const remaining = num(status?.creditsRemaining) ?? 0;
  const used = num(status?.creditsUsed) ?? 0;
  const total = num(status?.creditsTotal) ?? 0;
  const orgPercent = usagePercent(used, total);
  const personalLimit = num(status?.personalLimit);
  const personalUsed = num(status?.personalUsed);
  const overageLimit = num(status?.overageLimit) ?? 0;
  const billing = consoleAddress(MANAGE_BILLING_PATH);

  return (
    <SubPanel title="Usage & Billing" onBack={onBack}>
      <div className="flex items-center justify-between">
        <span className="text-sm font-medium">{plan} Plan</span>
        <IconButton icon={RefreshCw} label="Refresh usage" onClick={refresh} disabled={loading} className={loading ? "animate-spin" : undefined} />
      </div>
      <div className="text-sm">Remaining Balance <strong>{formatCents(remaining)}</strong></div>
      <div className="flex flex-col gap-1 text-sm">
        <span>Organization Credits</span>
        <span>{formatCents(used)} / {formatCents(total)}</span>
        <UsageBar percent={orgPercent} />
        <span className="text-xs text-muted">{orgPercent}% consumed · {formatCents(remaining)} left</span>
      </div>
      {personalLimit !== undefined && personalUsed !== undefined && (
        <div className="flex flex-col gap-1 text-sm">
          <span>Personal Allocation</span>
          <span>{formatCents(personalUsed)} / {formatCents(personalLimit)}</span>
          <UsageBar percent={usagePercent(personalUsed, personalLimit)} />
          <span className="text-xs text-muted">
            {usagePercent(personalUsed, personalLimit)}% of personal limit · {formatCents(personalLimit - personalUsed)} left
          </span>
        </div>
      )}
      <div className="flex flex-col gap-1 text-sm">
        <span>Overage Protection <strong>{status?.overageEnabled ? "ENABLED" : "DISABLED"}</strong></span>
        <span className="text-xs text-muted">
          {status?.overageEnabled
            ? `Your organization has overage enabled up to ${formatCents(overageLimit)}.`
            : "Contact your organization administrator to enable overage protection."}
        </span>
      </div>
      {billing && (
        <button type="button" className="text-left text-sm text-accent underline" onClick={() => void openInBrowser(billing)}>Manage Billing</button>
      )}
      <span className="text-xs text-muted">Refreshed {refreshed.toLocaleTimeString([], { hour: "2-digit", minute: "2-digit" })}</span>
    </SubPanel>
  );
}
