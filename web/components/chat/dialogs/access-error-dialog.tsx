"use client";
import { ShieldAlert } from "lucide-react";
import { useRouter } from "next/navigation";
import { Button, Dialog } from "@/components/ui";
import { clearStudioAccessError } from "@/lib/account";
import { getAccessErrorAction, getAccessErrorColor, getAccessErrorMessage, getAccessErrorTitle, usagePercent } from "@/lib/gateway";
import { useStudioStore } from "@/lib/stores";
import { UsageBar } from "../customize/panel-parts";

const COLOURS = { rose: "text-rose-600", amber: "text-amber-600", orange: "text-orange-600", purple: "text-purple-600" };
const MODELS_SHOWN = 5;

type Details = { limit?: unknown; used?: unknown; allowedModels?: unknown };

export function AccessErrorDialog() {
  const error = useStudioStore((s) => s.studioAccessError);
  const org = useStudioStore((s) => s.organizations.find((o) => o.id === s.currentOrganizationId));
  const router = useRouter();
  if (!error?.isOpen) return null;
  const code = error.errorCode;
  const message = getAccessErrorMessage(code);
  const action = getAccessErrorAction(code);
  const details = (error.details ?? {}) as Details;
  const limit = typeof details.limit === "number" ? details.limit : null;
  const used = typeof details.used === "number" ? details.used : null;
  const allowed = Array.isArray(details.allowedModels) ? details.allowedModels.map(String) : [];
  const percent = limit !== null && used !== null ? usagePercent(used, limit) : 0;
  const close = () => void clearStudioAccessError();
  return (
    <Dialog open onClose={close} title={<span className={`flex items-center gap-2 ${COLOURS[getAccessErrorColor(code)]}`}><ShieldAlert className="h-5 w-5" aria-hidden />{getAccessErrorTitle(code)}</span>}
      size="sm"
      footer={<>
        <Button variant="secondary" onClick={close}>Retry</Button>
        {action
          ? <Button onClick={() => { close(); router.push(action.href); }}>{action.label}</Button>
          : <Button onClick={close}>Dismiss</Button>}
      </>}>
      {org?.name && <p className="text-xs text-muted">Organization: {org.name}</p>}
      <p className="mt-2 text-sm">{message}</p>
      {limit !== null && used !== null && (
        <div className="mt-3 flex flex-col gap-1 text-sm">
          <span>Usage <span className="text-muted">{used} / {limit}</span></span>
          <UsageBar percent={percent} />
          <span className="text-xs">{percent >= 100 ? "Limit reached" : `${100 - percent}% remaining`}</span>
        </div>
      )}
      {code === "MODEL_NOT_ALLOWED" && allowed.length > 0 && (
        <div className="mt-3 text-sm">
          <p>Available models:</p>
          <ul className="list-disc pl-5 text-xs">{allowed.slice(0, MODELS_SHOWN).map((m) => <li key={m}>{m}</li>)}</ul>
          {allowed.length > MODELS_SHOWN && <p className="text-xs">+{allowed.length - MODELS_SHOWN} more</p>}
        </div>
      )}
      {error.errorMessage && error.errorMessage !== message && (
        <>
          <p className="mt-3 text-xs font-semibold">Error Details</p>
          <pre className="whitespace-pre-wrap rounded bg-foreground/5 p-2 text-xs">{error.errorMessage}</pre>
        </>
      )}
    </Dialog>
  );
}
